// What a hostile or broken server costs the window. A 5 MB display name laid out at the
// widths a layout tries, beside a usual name; a 10 MB reply refused at the client's ceiling,
// beside a usual 1 kB reply over the same loopback server.

#include "components/text/plain_text.h"
#include "services/http_client.h"
#include "support/event_wait.h"

#include <benchmark/benchmark.h>

#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers every request on the connection with the same reply.
class ReplyServer
{
public:
    explicit ReplyServer(QByteArray body)
        : m_reply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    for (qsizetype at = request.indexOf("\r\n\r\n"); at >= 0; at = request.indexOf("\r\n\r\n", at + 4))
                        socket->write(m_reply);
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/user/info").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

void layOut(benchmark::State &state, const QString &name)
{
    PlainText text;
    for (auto _ : state) {
        text.setText(QString());
        text.setText(name);
        // The widths a form layout tries while it settles.
        for (int width : {120, 240, 360, 480, 600})
            benchmark::DoNotOptimize(text.heightForWidth(width));
        benchmark::DoNotOptimize(text.sizeHint());
    }
}

void nameReference(benchmark::State &state)
{
    layOut(state, QStringLiteral("Ana Lopez"));
}

void name5MB(benchmark::State &state)
{
    layOut(state, QString(5 * 1024 * 1024, u'w'));
}

void fetch(benchmark::State &state, qint64 bytes, bool refused)
{
    ReplyServer server("[\"" + QByteArray(bytes - 4, 'x') + "\"]");
    HttpRequest request;
    request.url = server.url();
    HttpClient::Options options;
    options.logging = false;
    const HttpClient client(options);
    for (auto _ : state) {
        auto outcome = benchwait::run(client.send(request), benchwait::kTaskTimeoutMs);
        if (!outcome->done || bool(outcome->error) != refused) {
            state.SkipWithError(refused ? "the reply was not refused" : "the reply failed");
            return;
        }
    }
}

void replyReference(benchmark::State &state)
{
    fetch(state, 1024, false);
}

void reply10MB(benchmark::State &state)
{
    fetch(state, 10 * 1024 * 1024, true);
}

} // namespace

BENCHMARK(nameReference)->Name("hostile/name_layout/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(name5MB)->Name("hostile/name_layout/5MB")->Unit(benchmark::kMicrosecond);
BENCHMARK(replyReference)->Name("hostile/reply/reference")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(reply10MB)->Name("hostile/reply/10MB_refused")->UseRealTime()->Unit(benchmark::kMicrosecond);
