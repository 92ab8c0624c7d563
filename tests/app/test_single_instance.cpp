/*
 * Starts separate processes against each other to check that a second start hands its request to
 * the running one and exits, and checks how a reset link becomes a location in the program. Client
 * runs a helper program, writes commands to its standard input and reads its standard output; the
 * tests follow events by the order of those lines. One test does the same with the application
 * binary and reads its debug log instead. The processes meet at one lock file and one socket in
 * the user's runtime folder, so a process left over from one test would change the next.
 */
#include "app/reset_link.h"
#include "app/single_instance_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// An unset variable gives an empty path, which initTestCase refuses before any client is started.
QString clientPath()
{
    return qEnvironmentVariable("TERVALIN_SINGLE_INSTANCE_CLIENT");
}

// One client process and the lines it has said.
class Client
{
public:
    // Returns before the process is up. A test has to wait for a line such as "primary" before it
    // relies on this client holding the lock.
    explicit Client(const QStringList &arguments = {})
    {
        m_process.setProgram(clientPath());
        m_process.setArguments(arguments);
        // Keeps log output on standard error out of the lines that waitFor() matches.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    // A test that fails half-way returns with its client still running. Killing it and waiting for
    // its end keeps it from holding the lock when the next test starts its own first instance.
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits (bounded) for a line that starts with the prefix; gives it, or empty.
    QString waitFor(const QString &prefix, int timeoutMs = 15000)
    {
        // Lines that do not match are consumed as well and kept in m_lines, and a later call does
        // not go back to them. Waits must therefore follow the order in which the client writes:
        // waiting for "page " first and "primary" afterwards would miss a "primary" that came
        // earlier.
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < timeoutMs) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines.append(line);
                if (line.startsWith(prefix))
                    return line;
            }
            // A process that has ended with no full line left will say nothing more, so the call
            // gives up at once instead of using the whole timeout. Lines buffered before the end
            // were read by the loop above.
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                return QString();
            // Short waits let the loop look at the time limit and the process state again, even
            // when no output comes.
            m_process.waitForReadyRead(100);
        }
        return QString();
    }
    void send(const QByteArray &command) { m_process.write(command + '\n'); }
    // QProcess reports false for a process already seen to have ended, so the tests call this
    // before they read a finished client's output with waitFor().
    bool finish(int timeoutMs = 15000) { return m_process.waitForFinished(timeoutMs); }
    QProcess &process() { return m_process; }
    // Holds what waitFor() has read so far; output still in the process buffer is not in it.
    const QStringList &lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the test functions, so a wrong path gives one clear
    // message instead of a timeout in each test.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(clientPath()).isExecutable(), "TERVALIN_SINGLE_INSTANCE_CLIENT names no program");
    }

    // An empty location means that the link is refused. The two accepted forms, with and without
    // the double slash, lead to the same route.
    void resetLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("location");
        // clang-format off
        QTest::newRow("host form") << "tervalin://auth/recover-password-token/eyJhbGciOi.J9-x_y~z"
                                   << "/auth/recover-password-token/eyJhbGciOi.J9-x_y~z";
        QTest::newRow("path form") << "tervalin:/auth/recover-password-token/abc" << "/auth/recover-password-token/abc";
        QTest::newRow("another scheme") << "https://auth/recover-password-token/abc" << "";
        QTest::newRow("another route") << "tervalin://settings" << "";
        QTest::newRow("sign-in page") << "tervalin://login" << "";
        QTest::newRow("no token") << "tervalin://auth/recover-password-token/" << "";
        QTest::newRow("two segments") << "tervalin://auth/recover-password-token/a/b" << "";
        // Decoded, %2F is a slash and the last segment would read "../settings". The link must be
        // refused, not resolved to another page.
        QTest::newRow("climbing out") << "tervalin://auth/recover-password-token/..%2Fsettings" << "";
        QTest::newRow("a query") << "tervalin://auth/recover-password-token/abc?next=/settings" << "";
        QTest::newRow("user info") << "tervalin://me@auth/recover-password-token/abc" << "";
        QTest::newRow("not a link") << "--help" << "";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void resetLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, location);
        const std::optional<QString> result = resetLocationFromLink(link);
        // A refused link has no value, which becomes an empty string here to match the empty
        // column of the data rows.
        QCOMPARE(result.value_or(QString()), location);
    }

    void theSecondStartExitsAndShowsTheFirst()
    {
        Client first;
        QVERIFY(!first.waitFor(QStringLiteral("primary")).isEmpty());
        QCOMPARE(first.waitFor(QStringLiteral("page ")), QStringLiteral("page /welcome WelcomePage"));

        // Hidden in the tray, then minimised: a second start brings it back each time.
        for (const QByteArray &state : {QByteArray("hide"), QByteArray("minimize")}) {
            first.send(state);
            // The second client starts once the first has confirmed its new state; otherwise its
            // request could arrive while the window was still showing.
            QVERIFY(!first.waitFor(state == "hide" ? QStringLiteral("hidden") : QStringLiteral("minimized")).isEmpty());
            Client second;
            QVERIFY(second.finish());
            QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.process().exitCode(), 0);
            // The second has already ended; its output is still buffered, so waitFor() can read
            // it.
            QCOMPARE(second.waitFor(QStringLiteral("secondary")), QStringLiteral("secondary"));
            // Earlier lines are consumed, so each round needs a "shown" line of its own.
            QCOMPARE(first.waitFor(QStringLiteral("shown")), QStringLiteral("shown 1 0"));
        }
    }

    void aLinkHandedToTheSecondOpensTheResetPageInTheFirst()
    {
        Client first;
        QVERIFY(!first.waitFor(QStringLiteral("primary")).isEmpty());
        QCOMPARE(first.waitFor(QStringLiteral("page ")), QStringLiteral("page /welcome WelcomePage"));

        Client second({QStringLiteral("tervalin://auth/recover-password-token/t0k3n")});
        QVERIFY(second.finish());
        QCOMPARE(second.process().exitCode(), 0);
        // The welcome line was consumed above, so this is the next page the first instance went
        // to.
        QCOMPARE(first.waitFor(QStringLiteral("page ")),
                 QStringLiteral("page /auth/recover-password-token/t0k3n ResetPasswordPage"));

        // Any other link only wakes the window.
        Client third({QStringLiteral("tervalin://settings")});
        QVERIFY(third.finish());
        QCOMPARE(third.process().exitCode(), 0);
        QVERIFY(!first.waitFor(QStringLiteral("shown")).isEmpty());
        // The answer marks a point in the output: a page line written before "pong" has been read
        // into lines() by then. The count of two is the welcome page and the reset page, so the
        // third start added none.
        first.send("ping");
        QVERIFY(!first.waitFor(QStringLiteral("pong")).isEmpty());
        QCOMPARE(first.lines().filter(QStringLiteral("page ")).size(), 2);
    }

    void aFirstStartWithALinkOpensTheResetPage()
    {
        Client first({QStringLiteral("tervalin://auth/recover-password-token/abc")});
        QVERIFY(!first.waitFor(QStringLiteral("primary")).isEmpty());
        // The first page line after "primary" is already the reset page, with no stop at the
        // welcome page.
        QCOMPARE(first.waitFor(QStringLiteral("page ")),
                 QStringLiteral("page /auth/recover-password-token/abc ResetPasswordPage"));
    }

    void aLockLeftByAKilledProcessDoesNotBlockTheNextStart()
    {
        {
            Client killed;
            QVERIFY(!killed.waitFor(QStringLiteral("primary")).isEmpty());
            killed.process().kill(); // SIGKILL: no clean-up of lock or socket
            // Waits for the process to be really gone; a next start while it was still dying would
            // find a live owner.
            QVERIFY(killed.finish());
            // Makes sure that the case is the intended one: without a lock file left behind, the
            // next start would prove nothing.
            QVERIFY(QFileInfo::exists(SingleInstanceService::defaultPaths().lockFile));
        }
        Client next;
        QVERIFY(!next.waitFor(QStringLiteral("primary")).isEmpty());
        // And it is a working first instance again.
        Client second;
        QVERIFY(second.finish());
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(!next.waitFor(QStringLiteral("shown")).isEmpty());
    }

    void theProgramItselfHandsALinkToItsRunningInstance()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile env(dir.filePath(QStringLiteral("env.prod")));
        QVERIFY(env.open(QIODevice::WriteOnly));
        // The service addresses point to the local machine, so the run depends on no outside
        // server.
        env.write("API_URL=http://127.0.0.1:9\nSOCKETS_URL=http://127.0.0.1:9\nLIVEKIT_URL=ws://127.0.0.1:9\n"
                  "NETBIRD_URL=http://127.0.0.1:9\nRAWG_API_KEY=\nSENTRY_DSN=\n");
        env.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TERVALIN_ENV_FILE"), env.fileName());
        // The debug lines say how far each start has come.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tervalin.debug=true"));
        const auto start = [&environment](QProcess &process, const QStringList &arguments) {
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(TERVALIN_APP_BINARY), arguments);
        };
        QProcess first;
        start(first, {});
        QString log;
        // The macro evaluates its expression again and again, and each reading empties the pipe.
        // Appending to log keeps the earlier output for the search here and for the token count
        // below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += QString::fromUtf8(first.readAllStandardError())).contains(QStringLiteral("Router: go /welcome")),
            30000);

        // Started after the first has reached its welcome page, so it is certain which of the two
        // is the running instance.
        QProcess second;
        start(second, {QStringLiteral("tervalin://auth/recover-password-token/abc123")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString secondLog = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(secondLog.contains(QStringLiteral("Another instance is already running")), qPrintable(secondLog));
        QVERIFY2(!secondLog.contains(QStringLiteral("AppWindow: shown")), qPrintable(secondLog));
        // The route is logged with the token replaced, which shows both that the link arrived and
        // that its secret part was left out.
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(first.readAllStandardError()))
                                     .contains(QStringLiteral("Router: go /auth/recover-password-token/[REDACTED]")),
                                 15000);
        // The token, a key to the account, reaches no log.
        QCOMPARE(log.count(QStringLiteral("abc123")), 0);
        QCOMPARE(secondLog.count(QStringLiteral("abc123")), 0);
        // Asks the process to quit instead of killing it; the exit code of 0 below needs an
        // orderly end.
        first.terminate();
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitCode(), 0);
    }

    void theGuardLivesInTheUsersOwnFolder()
    {
        const SingleInstanceService::Paths paths = SingleInstanceService::defaultPaths();
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY(!runtime.isEmpty());
        QCOMPARE(QFileInfo(paths.lockFile).absolutePath(), QFileInfo(runtime).absoluteFilePath());
        // The server name has to be a full path as well: a bare name would resolve against the
        // working directory and fail this comparison.
        QCOMPARE(QFileInfo(paths.serverName).absolutePath(), QFileInfo(runtime).absoluteFilePath());
        // Masks out the owner's bits and expects nothing to remain. Mode 0700 passes; 0750 fails
        // because the group's read and execute bits are left.
        QCOMPARE(QFileInfo(runtime).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                        | QFile::ExeOther),
                 QFile::Permissions());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
