// A crash loses no typed message: a client process (durability_client) types messages
// through the socket.io test backend, is killed with SIGKILL at several points and started
// again on the same store file. Every message it showed is still there, each is sent once
// after the restart, the store ends with one confirmed row per message and the file passes
// SQLite's integrity check after every kill.
#include "database/sqlite/sqlite_connection.h"
#include "models/enums.h"
#include "support/test_backend.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <memory>

// A failed check in a helper returns from the helper only; this ends the test too.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {

const QString me = QStringLiteral("u-ana");
const QString peer = QStringLiteral("u-ben");
const QString token = QStringLiteral("tok-ana");
const QString chat = QStringLiteral("f-ana-ben");

struct Typed {
    QString id;
    QString content;
};

struct StoredRow {
    QString id;
    QString content;
    bool pending = false;
};

// One run of the client process; its output lines are collected as they come.
class ClientProcess
{
public:
    ClientProcess(const QString &dataHome, const QString &envFile, bool staleUsers)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("TERVALIN_ENV_FILE"), envFile);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { std::fputs(m_process.readAllStandardError().constData(), stderr); });
        QStringList arguments{token, me, QStringLiteral("ana"), peer, chat};
        if (staleUsers)
            arguments << QStringLiteral("stale");
        m_process.start(QString::fromLocal8Bit(qgetenv("TERVALIN_DURABILITY_CLIENT")), arguments);
    }

    ~ClientProcess() { kill(); }
    ClientProcess(const ClientProcess &) = delete;
    ClientProcess &operator=(const ClientProcess &) = delete;

    bool started() { return m_process.waitForStarted(10000); }

    bool has(const QString &line) const { return lines.contains(line); }
    bool waitFor(const QString &line, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return has(line); }, timeoutMs);
    }
    bool running() const { return m_process.state() == QProcess::Running; }

    QString storePath() const
    {
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("store ")))
                return line.mid(6);
        }
        return {};
    }

    // Ids of burst rows whose writes the store answered as done.
    QStringList saved() const
    {
        QStringList ids;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("saved ")))
                ids << line.mid(6);
        }
        return ids;
    }

    void write(const QByteArray &command) { m_process.write(command); }

    // Kills the moment `count` burst writes were answered (or after `ms` with count 0).
    void killAfterSaved(int count, int ms)
    {
        m_process.waitForBytesWritten(5000);
        QElapsedTimer clock;
        clock.start();
        while (running() && clock.elapsed() < 10000) {
            if (count > 0 && saved().size() >= count)
                break;
            if (count == 0 && clock.elapsed() >= ms)
                break;
            m_process.waitForReadyRead(1);
        }
        kill();
    }

    // Client ids whose text left the field so far, in order.
    QStringList cleared() const
    {
        QStringList ids;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("cleared ")))
                ids << line.mid(8);
        }
        return ids;
    }

    void enter(const QList<Typed> &messages)
    {
        QByteArray input;
        for (const Typed &m : messages)
            input += "enter " + m.id.toUtf8() + ' ' + m.content.toUtf8() + '\n';
        m_process.write(input);
    }

    // Kills the moment the field has let go of `count` texts: right after Enter, in the window
    // between the field emptying and anything else happening.
    void killAfterCleared(int count)
    {
        m_process.waitForBytesWritten(5000);
        QElapsedTimer clock;
        clock.start();
        while (running() && clock.elapsed() < 10000 && cleared().size() < count)
            m_process.waitForReadyRead(1);
        kill();
    }

    // Client ids shown so far (the bubble the user saw), in order.
    QStringList shown() const
    {
        QStringList ids;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("shown ")))
                ids << line.section(u' ', 1, 1);
        }
        return ids;
    }

    void type(const QList<Typed> &messages)
    {
        QByteArray input;
        for (const Typed &m : messages)
            input += "send " + m.id.toUtf8() + ' ' + m.content.toUtf8() + '\n';
        m_process.write(input);
    }

    // The rows as the client's own store connection reads them; nullopt if no answer came.
    std::optional<QList<StoredRow>> rows()
    {
        const qsizetype from = lines.size();
        m_process.write("rows\n");
        QString answer;
        const bool got = QTest::qWaitFor(
            [&] {
                for (qsizetype i = from; i < lines.size(); ++i) {
                    if (lines.at(i).startsWith(QLatin1String("rows "))) {
                        answer = lines.at(i).mid(5);
                        return true;
                    }
                }
                return false;
            },
            10000);
        if (!got)
            return std::nullopt;
        QList<StoredRow> result;
        for (const QJsonValue &v : QJsonDocument::fromJson(answer.toUtf8()).array()) {
            const QJsonObject o = v.toObject();
            result << StoredRow{o.value(QLatin1String("id")).toString(), o.value(QLatin1String("content")).toString(),
                                o.value(QLatin1String("pending")).toBool()};
        }
        return result;
    }

    // Kills the moment the client has shown `count` rows (or after `ms` with count 0), without
    // the event loop's delay, so the kill lands while the later writes are still under way.
    void killAfter(int count, int ms)
    {
        m_process.waitForBytesWritten(5000);
        QElapsedTimer clock;
        clock.start();
        while (running() && clock.elapsed() < 10000) {
            if (count > 0 && shown().size() >= count)
                break;
            if (count == 0 && clock.elapsed() >= ms)
                break;
            m_process.waitForReadyRead(1);
        }
        kill();
    }

    // SIGKILL: no handler, no flush, no orderly close of the store.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    QStringList lines;

private:
    QProcess m_process;
};

QList<Typed> newMessages(int count)
{
    QList<Typed> messages;
    for (int i = 0; i < count; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        messages << Typed{id, QStringLiteral("m-") + id.left(8)};
    }
    return messages;
}

QStringList contentsOf(const QList<Typed> &messages)
{
    QStringList contents;
    for (const Typed &m : messages)
        contents << m.content;
    return contents;
}

QStringList contentsOf(const QList<StoredRow> &rows)
{
    QStringList contents;
    for (const StoredRow &row : rows)
        contents << row.content;
    return contents;
}

QStringList pendingIds(const QList<StoredRow> &rows)
{
    QStringList ids;
    for (const StoredRow &row : rows) {
        if (row.pending)
            ids << row.id;
    }
    return ids;
}

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT

    TestBackend m_backend;
    std::unique_ptr<QTemporaryDir> m_dataHome;
    QString m_envFile;
    QString m_storePath;

    std::unique_ptr<ClientProcess> startClient(bool expectConnect = true, bool staleUsers = false)
    {
        auto client = std::make_unique<ClientProcess>(m_dataHome->path(), m_envFile, staleUsers);
        if (!client->started())
            return nullptr;
        if (!client->waitFor(QStringLiteral("ready")))
            return nullptr;
        if (expectConnect && !client->waitFor(QStringLiteral("connected")))
            return nullptr;
        m_storePath = client->storePath();
        return client;
    }

    // The store file as any process opening it after the crash sees it (SQLite rolls back
    // a half-written transaction first), with its integrity check.
    QList<StoredRow> storeAfterCrash(QString &integrity) const
    {
        SqliteConnection db(m_storePath);
        const QList<SqlRow> check = db.query(QStringLiteral("PRAGMA integrity_check"));
        integrity = check.isEmpty() ? QStringLiteral("<no answer>") : check.first().values().first().text();
        QList<StoredRow> rows;
        const QList<SqlRow> found = db.query(QStringLiteral(
            "SELECT \"id\", \"content\", \"send_state\" FROM \"chat_message\" ORDER BY \"date\", \"id\""));
        for (const SqlRow &row : found) {
            const QList<SqlValue> v = row.values();
            const bool confirmed = v.at(2).integer() == qint64(SendState::confirmed);
            rows << StoredRow{v.at(0).text(), v.at(1).text(), !confirmed};
        }
        return rows;
    }

    // Checks the file after a kill: sound, every message the user saw is in it, and nothing
    // reached the server that the store did not hold first. Gives the stored rows.
    void checkAfterKill(const ClientProcess &client, const QList<Typed> &typed, QList<StoredRow> &rows)
    {
        QString integrity;
        rows = storeAfterCrash(integrity);
        QCOMPARE(integrity, QStringLiteral("ok"));
        qInfo("at the kill: %d of %d typed shown, %d rows stored, %d pending", int(client.shown().size()),
              int(typed.size()), int(rows.size()), int(pendingIds(rows).size()));
        QStringList stored;
        for (const StoredRow &row : rows)
            stored << row.content;
        const QStringList shown = client.shown();
        for (const Typed &m : typed) {
            if (shown.contains(m.id))
                QVERIFY2(stored.contains(m.content), qPrintable(m.content + QStringLiteral(" was shown and is gone")));
        }
        for (const QJsonValue &v : m_backend.backendMessages()) {
            const QString content = v.toObject().value(QLatin1String("content")).toString();
            QVERIFY2(stored.contains(content), qPrintable(content + QStringLiteral(" reached the server only")));
        }
    }

    // Runs until the store holds exactly one confirmed row per expected message and the
    // backend one message each.
    void converge(ClientProcess &client, const QStringList &expected)
    {
        QStringList expectedSorted = expected;
        expectedSorted.sort();
        QStringList lastStore;
        const bool done = QTest::qWaitFor(
            [&] {
                const std::optional<QList<StoredRow>> rows = client.rows();
                if (!rows)
                    return false;
                QStringList contents;
                bool anyPending = false;
                for (const StoredRow &row : *rows) {
                    contents << row.content;
                    anyPending = anyPending || row.pending;
                }
                contents.sort();
                lastStore = contents;
                if (anyPending || contents != expectedSorted)
                    return false;
                QStringList server;
                for (const QJsonValue &v : m_backend.backendMessages())
                    server << v.toObject().value(QLatin1String("content")).toString();
                server.sort();
                return server == expectedSorted;
            },
            30000);
        if (!done)
            qWarning("store holds: %s", qPrintable(lastStore.join(u',')));
        QVERIFY(done);
    }

    // Every id pending at the kill went out exactly once since the mark, and nothing else did.
    void sentOnceSince(qsizetype mark, const QStringList &pendingAtKill)
    {
        QHash<QString, int> sends;
        const QJsonArray events = m_backend.events();
        for (qsizetype i = mark; i < events.size(); ++i) {
            const QJsonObject event = events.at(i).toObject();
            if (event.value(QLatin1String("event")).toString() != QLatin1String("chat:message"))
                continue;
            ++sends
                [event.value(QLatin1String("args")).toArray().first().toObject().value(QLatin1String("id")).toString()];
        }
        for (const QString &id : pendingAtKill)
            QCOMPARE(sends.value(id), 1);
        QCOMPARE(sends.size(), pendingAtKill.size());
    }

    // Starts the client again on the same file: it ends with one confirmed row per expected
    // message, each row pending at the kill sent exactly once. afterStart runs once it is up.
    void restartAndSettle(const QStringList &expected, const QList<StoredRow> &atKill,
                          const std::function<void()> &afterStart = {})
    {
        const qsizetype mark = eventCount();
        const std::unique_ptr<ClientProcess> client = startClient();
        QVERIFY(client);
        if (afterStart)
            afterStart();
        CHECKED(converge(*client, expected));
        sentOnceSince(mark, pendingIds(atKill));
    }

    qsizetype eventCount() { return m_backend.events().size(); }

    int sentCount() { return int(m_backend.events(QStringLiteral("chat:message")).size()); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TERVALIN_DURABILITY_CLIENT"))
            QSKIP("TERVALIN_DURABILITY_CLIENT names no client executable");
        TestBackend::Options options;
        options.tokens = QStringList{token + u'=' + me};
        if (!m_backend.start(options))
            QFAIL(qPrintable(m_backend.errorString()));
    }

    // Each case on a fresh store file and a fresh chat side.
    void init()
    {
        m_backend.refuseConnections(false);
        m_backend.reset();
        m_backend.resetChat();
        m_backend.setConversations({{chat, QJsonArray{me, peer}}});
        m_dataHome = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dataHome->isValid());
        m_envFile = m_dataHome->filePath(QStringLiteral("client.env"));
        QFile env(m_envFile);
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("API_URL=" + m_backend.url(QString()).toUtf8() + "\nSOCKETS_URL=" + m_backend.url().toUtf8() + '\n');
        env.close();
        m_storePath.clear();
    }

    // Sent, stored by the server, never confirmed: the rows are pending at the kill and the
    // restart sends each once more; the backend knows the client id and keeps one message.
    void killWhileConfirmationsAreHeld()
    {
        m_backend.holdConfirmations(true);
        auto client = startClient();
        QVERIFY(client);
        const QList<Typed> typed = newMessages(5);
        client->type(typed);
        QTRY_COMPARE_WITH_TIMEOUT(client->shown().size(), 5, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sentCount(), 5, 10000);
        client->kill();

        QList<StoredRow> rows;
        CHECKED(checkAfterKill(*client, typed, rows));
        QCOMPARE(pendingIds(rows).size(), 5);

        CHECKED(restartAndSettle(contentsOf(typed), rows, [this] { m_backend.holdConfirmations(false); }));
    }

    // Typed with no connection, and the user rows too old to go without asking the backend,
    // which cannot answer: nothing left the client; the restart sends each once.
    void killWhileOffline()
    {
        m_backend.refuseConnections(true);
        auto client = startClient(false, true);
        QVERIFY(client);
        const QList<Typed> typed = newMessages(5);
        client->type(typed);
        QTRY_COMPARE_WITH_TIMEOUT(client->shown().size(), 5, 10000);
        client->kill();
        QCOMPARE(sentCount(), 0);
        QList<StoredRow> rows;
        CHECKED(checkAfterKill(*client, typed, rows));
        QCOMPARE(pendingIds(rows).size(), 5);

        m_backend.refuseConnections(false);
        CHECKED(restartAndSettle(contentsOf(typed), rows));
    }

    // Typed offline after a disconnect, so the next connect has a catch-up to run, and that
    // catch-up fails: the rows still go out once on that connect. Killed once they have, the
    // restart sends nothing again that the server confirmed, and each message ends up once.
    void catchUpFailsWhileMessagesArePending()
    {
        auto client = startClient();
        QVERIFY(client);
        m_backend.refuseConnections(true);
        m_backend.dropTransport();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.liveConnections(), 0, 10000);
        const QList<Typed> typed = newMessages(5);
        const qsizetype mark = eventCount();
        client->type(typed);
        QTRY_COMPARE_WITH_TIMEOUT(client->shown().size(), 5, 10000);
        m_backend.failRoute(QStringLiteral("/match/sync-from"), 500, 1);
        m_backend.refuseConnections(false);
        CHECKED(converge(*client, contentsOf(typed)));
        QStringList ids;
        for (const Typed &m : typed)
            ids << m.id;
        CHECKED(sentOnceSince(mark, ids));
        client->kill();

        QList<StoredRow> rows;
        CHECKED(checkAfterKill(*client, typed, rows));
        QCOMPARE(pendingIds(rows).size(), 0);
        CHECKED(restartAndSettle(contentsOf(typed), rows));
    }

    // A burst of typing killed part-way, so the kill can land inside a store write or an emit:
    // what was shown survives, nothing the store lost reached the server.
    void killWhileTyping_data()
    {
        QTest::addColumn<int>("shownBeforeKill");
        QTest::addColumn<int>("killAfterMs");
        QTest::newRow("at once") << 0 << 0;
        QTest::newRow("after 5 ms") << 0 << 5;
        QTest::newRow("after 20 ms") << 0 << 20;
        QTest::newRow("after 50 ms") << 0 << 50;
        QTest::newRow("once the first row shows") << 1 << 0;
    }

    void killWhileTyping()
    {
        QFETCH(int, shownBeforeKill);
        QFETCH(int, killAfterMs);
        m_backend.holdConfirmations(true);
        auto client = startClient();
        QVERIFY(client);
        const QList<Typed> typed = newMessages(40);
        client->type(typed);
        client->killAfter(shownBeforeKill, killAfterMs);

        QList<StoredRow> rows;
        CHECKED(checkAfterKill(*client, typed, rows));
        QVERIFY(rows.size() >= shownBeforeKill);

        // Held confirmations of the dead connection reach no socket.
        m_backend.holdConfirmations(false);
        CHECKED(restartAndSettle(contentsOf(rows), rows));
    }

    // The confirmations arrive as the client dies: each message is either still pending or
    // already renamed to the server's id, never both, never neither.
    void killWhileConfirming()
    {
        m_backend.holdConfirmations(true);
        auto client = startClient();
        QVERIFY(client);
        const QList<Typed> typed = newMessages(20);
        client->type(typed);
        QTRY_COMPARE_WITH_TIMEOUT(sentCount(), 20, 10000);
        QCOMPARE(m_backend.holdConfirmations(false), 20);
        client->kill();

        QList<StoredRow> rows;
        CHECKED(checkAfterKill(*client, typed, rows));
        QStringList stored = contentsOf(rows);
        QStringList expected = contentsOf(typed);
        stored.sort();
        expected.sort();
        QCOMPARE(stored, expected);

        CHECKED(restartAndSettle(contentsOf(typed), rows));
    }

    // Many writes at once commit in groups: killed while groups commit, every write the
    // store answered as done is in the file, which passes the integrity check.
    void killWhileWritesCommitInGroups_data()
    {
        QTest::addColumn<int>("savedBeforeKill");
        QTest::addColumn<int>("killAfterMs");
        QTest::newRow("after 20 ms") << 0 << 20;
        QTest::newRow("at the first answer") << 1 << 0;
        QTest::newRow("after 150 answers") << 150 << 0;
    }

    void killWhileWritesCommitInGroups()
    {
        QFETCH(int, savedBeforeKill);
        QFETCH(int, killAfterMs);
        auto client = startClient();
        QVERIFY(client);
        client->write("burst 600\n");
        client->killAfterSaved(savedBeforeKill, killAfterMs);

        SqliteConnection db(m_storePath);
        const QList<SqlRow> check = db.query(QStringLiteral("PRAGMA integrity_check"));
        QCOMPARE(check.first().values().first().text(), QStringLiteral("ok"));
        QSet<QString> stored;
        for (const SqlRow &row : db.query(QStringLiteral("SELECT \"id\" FROM \"user\" WHERE \"id\" LIKE 'burst-%'")))
            stored.insert(row.values().first().text());
        const QStringList saved = client->saved();
        qInfo("at the kill: %d of 600 answered, %d stored", int(saved.size()), int(stored.size()));
        QVERIFY(saved.size() >= savedBeforeKill);
        for (const QString &id : saved)
            QVERIFY2(stored.contains(id), qPrintable(id + QStringLiteral(" was answered as saved and is gone")));
    }

    // Killed in the Enter window, fifty times over one store file: the moment the field has let
    // go of the first, second or third of three texts typed at once, whatever else is under
    // way (the previous rounds' resends and confirmations). Every text that left the field is
    // in the file; none is lost.
    void killInTheEnterWindow()
    {
        constexpr int rounds = 50;
        QList<Typed> gone;
        int lost = 0;
        for (int round = 0; round < rounds; ++round) {
            auto client = startClient();
            QVERIFY2(client, qPrintable(QStringLiteral("round %1 did not start").arg(round)));
            const QList<Typed> typed = newMessages(3);
            client->enter(typed);
            client->killAfterCleared(1 + round % 3);
            const QStringList cleared = client->cleared();
            QString integrity;
            const QStringList stored = contentsOf(storeAfterCrash(integrity));
            QCOMPARE(integrity, QStringLiteral("ok"));
            for (const Typed &m : typed) {
                if (!cleared.contains(m.id))
                    continue;
                gone << m;
                if (!stored.contains(m.content)) {
                    ++lost;
                    qWarning("round %d: %s left the field and is not stored", round, qPrintable(m.content));
                }
            }
        }
        qInfo("%d kills, %d texts left the field, %d lost", rounds, int(gone.size()), lost);
        QVERIFY(gone.size() >= rounds);
        QCOMPARE(lost, 0);

        // And each goes to the server once, after one more start.
        QString integrity;
        const QList<StoredRow> rows = storeAfterCrash(integrity);
        const std::unique_ptr<ClientProcess> client = startClient();
        QVERIFY(client);
        CHECKED(converge(*client, contentsOf(rows)));
    }

    // Killed again as soon as the restart connects, while its catch-up, resend and the
    // confirmations run, then started a third time.
    void killDuringTheResend()
    {
        m_backend.holdConfirmations(true);
        auto client = startClient();
        QVERIFY(client);
        const QList<Typed> typed = newMessages(10);
        client->type(typed);
        QTRY_COMPARE_WITH_TIMEOUT(sentCount(), 10, 10000);
        client->kill();
        QList<StoredRow> rows;
        CHECKED(checkAfterKill(*client, typed, rows));

        // This time the confirmations come, and rows are renamed as the process dies.
        m_backend.holdConfirmations(false);
        client = startClient();
        QVERIFY(client);
        client->kill();
        CHECKED(checkAfterKill(*client, typed, rows));

        CHECKED(restartAndSettle(contentsOf(typed), rows));
    }
};

QTEST_GUILESS_MAIN(TestDurability)
#include "test_durability.moc"
