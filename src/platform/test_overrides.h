#pragma once

#include <QString>

#include <optional>

// The environment variables by which a test puts its stand-in in place of a part of the program
// (the VPN client handed to the root daemon, the daemon's port, the scripted room). They are
// read only in builds made for the tests (TERVALIN_TEST_OVERRIDES: on with the tests, off in the
// run command's build-app/, whose program installs): in a program people run, no variable of
// the environment chooses what reaches the root daemon or a room.

// The variable's value when this build reads test overrides and it is set and not empty.
std::optional<QString> testOverride(const char *name);

// Whether this build reads them at all.
bool testOverridesCompiledIn();
