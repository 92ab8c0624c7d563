#pragma once

#include <thread>

// Loads, on a thread of its own, what the first page otherwise waits for on the UI thread: the
// keyring's client library (the token read decides the first page) and the font configuration
// (the first text laid out). Starts at construction; nothing depends on it having finished.
// finish() (or the destructor) waits for the thread, so that it never runs while the
// application object goes away.
class StartupPreload
{
public:
    StartupPreload();
    ~StartupPreload();
    StartupPreload(const StartupPreload &) = delete;
    StartupPreload &operator=(const StartupPreload &) = delete;

    void finish();

private:
    std::thread m_thread;
};
