/*
 * Swaps Qt's message handler for one that drops everything, copies the fuzzer's raw bytes into a
 * QByteArray, and turns a broken invariant into a stderr line followed by an abort.
 */
#include "fuzz_support.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void silenceLogging()
{
    qInstallMessageHandler(discardMessage);
}

QByteArray fuzzInput(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

void fuzzFinding(const QString &what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what.toLocal8Bit().constData());
    std::abort();
}
