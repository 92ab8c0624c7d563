#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared pieces of the fuzz targets.

// Drops Qt's log output. The parsers log every rejected input, which would
// swamp the fuzzer's own output and slow it down; the logging code still runs.
void silenceLogging();

// The fuzzer's input as a QByteArray (a copy: libFuzzer's buffer is not ours).
QByteArray fuzzInput(const std::uint8_t *data, std::size_t size);

// Reports a broken invariant and aborts, so libFuzzer records the input as a crash.
[[noreturn]] void fuzzFinding(const QString &what);
