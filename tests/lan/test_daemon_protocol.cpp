/*
 * Runs a generic gRPC server on a loopback port inside the test process and sends the client's
 * calls to it. A test puts raw response bytes under a full method path, makes one call through a
 * fresh client and waits in the event loop for the callback. Meanwhile the server looks the path
 * up, keeps the request's bytes and writes the prepared ones back. Prepared answers and last
 * request are shared by the tests without a lock, so a test sets its answer before the call and
 * reads the request after the reply.
 */
#include "lan/late_daemon_client.h"

#include <QTest>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

#include <map>
#include <string>

namespace {

// A daemon that answers each method with fixed protobuf bytes, written by hand so that the
// test checks the module's messages against the wire format, not against its own code.
class FixedDaemon final : public grpc::CallbackGenericService
{
public:
    std::map<std::string, std::string> answers; // method path -> response bytes
    std::string lastRequest; // the bytes of the last request

    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *context) override
    {
        // The reactor lives on the heap without an owner here: gRPC drives it until OnDone, where
        // it deletes itself.
        return new Reactor(this, context->method());
    }

private:
    class Reactor final : public grpc::ServerGenericBidiReactor
    {
    public:
        Reactor(FixedDaemon *daemon, std::string method)
            : m_daemon(daemon)
            , m_method(std::move(method))
        {
            // The read runs on after the constructor returns, so its buffer is a member.
            StartRead(&m_request);
        }

        void OnReadDone(bool ok) override
        {
            const auto answer = m_daemon->answers.find(m_method);
            // A call without a message and a path without an answer end alike, with UNIMPLEMENTED
            // and the path as its text.
            if (!ok || answer == m_daemon->answers.end()) {
                Finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, m_method));
                return;
            }
            // A byte buffer may come in several slices, so they are joined before a test compares
            // them.
            std::vector<grpc::Slice> slices;
            (void)m_request.Dump(&slices);
            std::string bytes;
            for (const grpc::Slice &slice : slices)
                bytes.append(reinterpret_cast<const char *>(slice.begin()), slice.size());
            // Stored before the reply is written, so a test that holds its reply finds the bytes
            // of that same call.
            m_daemon->lastRequest = bytes;
            grpc::Slice reply(answer->second);
            m_response = grpc::ByteBuffer(&reply, 1);
            StartWriteAndFinish(&m_response, grpc::WriteOptions(), grpc::Status::OK);
        }

        void OnDone() override { delete this; }

    private:
        FixedDaemon *m_daemon;
        std::string m_method;
        grpc::ByteBuffer m_request;
        grpc::ByteBuffer m_response;
    };
};

// One protobuf text field: tag, length, bytes. The tag is the field number times 8 plus 2, so 0x0a
// is field 1 and 0x22 is field 4; field(0x0a, "ok") gives 0a 02 6f 6b. The length takes a single
// byte, which holds for texts of up to 127 bytes.
std::string field(char tag, const std::string &text)
{
    return std::string(1, tag) + char(text.size()) + text;
}

} // namespace

// The daemon client through its late module against a daemon on loopback: the calls' paths,
// their messages both ways and the deadline.
class TestDaemonProtocol : public QObject
{
    Q_OBJECT

    FixedDaemon m_daemon;
    // Declared after the service it refers to, so it is destroyed before it.
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;

    // Turns a callback call into a value. The wait of 10 s is longer than the 5 s deadline the
    // tests give their calls, so a missed deadline still arrives as a reply with its own error.
    template<typename Response, typename Call>
    daemonrpc::Reply<Response> await(Call call)
    {
        std::optional<daemonrpc::Reply<Response>> reply;
        call([&reply](const daemonrpc::Reply<Response> &answer) { reply = answer; });
        if (!QTest::qWaitFor([&reply] { return reply.has_value(); }, 10000))
            return {std::nullopt, QStringLiteral("no reply")};
        return *reply;
    }

private slots:
    void initTestCase()
    {
        grpc::ServerBuilder builder;
        // Port 0 lets the system choose; m_port is filled in by BuildAndStart.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterCallbackGenericService(&m_daemon);
        m_server = builder.BuildAndStart();
        QVERIFY(m_server && m_port > 0);
    }

    void cleanupTestCase() { m_server->Shutdown(); }

    void pingGivesTheStatusTextAsSent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("status");
        QTest::newRow("ok") << QByteArray::fromStdString(field(0x0a, "ok")) << QStringLiteral("ok");
        QTest::newRow("upper case") << QByteArray::fromStdString(field(0x0a, "OK")) << QStringLiteral("OK");
        // An empty message is valid protobuf: a field that is not on the wire reads as its
        // default, here an empty text.
        QTest::newRow("absent") << QByteArray() << QString();
    }

    void pingGivesTheStatusTextAsSent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, status);
        m_daemon.answers["/tervalin_daemon.TervalinDaemon/Ping"] = bytes.toStdString();
        LateDaemonClient client(QStringLiteral("127.0.0.1:%1").arg(m_port));
        const auto reply = await<daemonrpc::PingResponse>(
            [&client](auto done) { client.ping(std::chrono::milliseconds(5000), std::move(done)); });
        QVERIFY2(reply.ok(), qPrintable(reply.error));
        QCOMPARE(reply.response->status, status);
    }

    void connectSendsItsFourFieldsAndReadsTheAnswer()
    {
        // The answer carries the error text alone, so success has to read as false from its
        // absence.
        m_daemon.answers["/tervalin_daemon.TervalinDaemon/Connect"] = field(0x12, "no network");
        LateDaemonClient client(QStringLiteral("127.0.0.1:%1").arg(m_port));
        const daemonrpc::ConnectRequest request{QStringLiteral("/bin/netbird"), QStringLiteral("/c.json"),
                                                QStringLiteral("key"), QStringLiteral("http://m")};
        const auto reply = await<daemonrpc::ConnectResponse>([&client, &request](auto done) {
            client.connect(request, std::chrono::milliseconds(5000), std::move(done));
        });
        QVERIFY2(reply.ok(), qPrintable(reply.error));
        QCOMPARE(reply.response->success, false);
        QCOMPARE(reply.response->errorMessage, QStringLiteral("no network"));
        QCOMPARE(m_daemon.lastRequest,
                 field(0x0a, "/bin/netbird") + field(0x12, "/c.json") + field(0x1a, "key") + field(0x22, "http://m"));
    }

    void disconnectOfADaemonWithoutItFailsWithItsStatus()
    {
        // With its path gone from the map, the server takes the UNIMPLEMENTED branch, and the
        // client's error must begin with that code's name.
        m_daemon.answers.erase("/tervalin_daemon.TervalinDaemon/Disconnect");
        LateDaemonClient client(QStringLiteral("127.0.0.1:%1").arg(m_port));
        const auto reply = await<daemonrpc::DisconnectResponse>(
            [&client](auto done) { client.disconnect(std::chrono::milliseconds(5000), std::move(done)); });
        QVERIFY(!reply.ok());
        QVERIFY2(reply.error.startsWith(QLatin1String("UNIMPLEMENTED")), qPrintable(reply.error));
    }
};

QTEST_GUILESS_MAIN(TestDaemonProtocol)
#include "test_daemon_protocol.moc"
