/*
 * Runs the built program as a child process and judges it from outside, by its stderr, exit status
 * and mapped libraries. The start tests write or name a configuration file, launch through start()
 * with a fixed log format, and then search the collected log for known lines. That format is what
 * lets qtWarnings() tell Qt's messages from the program's own. A separate data-driven test never
 * starts the program's own code path and instead reads the binary's library lists with outside
 * tools.
 */
#include "support/mapped_libraries.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Starts the built program the way a user would, offscreen, against loopback addresses.
class TestAppBinary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Each call overwrites the same file in the shared temporary directory. An empty path comes
    // back if it can't be opened.
    QString writeEnv(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("env.prod"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(content);
        return path;
    }

    // Only launches: callers must wait for the start themselves. The child inherits the test's
    // environment, with the entries below replacing any of the same name.
    void start(QProcess &process, const QString &envFile)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TERVALIN_ENV_FILE"), envFile);
        // qtWarnings() splits on these bars and reads type and category by position, so the two
        // must change together.
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type}|%{category}|%{message}"));
        // The debug lines say how far the start has come.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tervalin.debug=true"));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(TERVALIN_APP_BINARY));
        process.start();
    }

    // Lines that Qt itself (not our own log) wrote as warnings or worse.
    static QStringList qtWarnings(const QString &log)
    {
        QStringList found;
        for (const QString &line : log.split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split('|');
            // A line with fewer than three fields doesn't follow the pattern, for instance the
            // second line of a multi-line message.
            if (parts.size() < 3)
                continue;
            // "warning|qt.qpa.fonts|text" is collected, while "warning|tervalin|text" is passed
            // over by the category check below.
            const bool bad = parts[0] == "warning" || parts[0] == "critical" || parts[0] == "fatal";
            if (bad && parts[1] != "tervalin")
                found << line;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral(TERVALIN_APP_BINARY)), "build the tervalin target first");
        QVERIFY(m_dir.isValid());
    }

    void showsItsWindowAndQuitsCleanlyOnTerm()
    {
        const QString env = writeEnv("API_URL=http://127.0.0.1:9\nSOCKETS_URL=http://127.0.0.1:9\n"
                                     "LIVEKIT_URL=ws://127.0.0.1:9\nNETBIRD_URL=http://127.0.0.1:9\n"
                                     "RAWG_API_KEY=\nSENTRY_DSN=\n");
        QProcess process;
        start(process, env);
        QVERIFY(process.waitForStarted(10000));
        QString log;
        // Each read returns only new output, so it is appended: the text sought may arrive in
        // pieces, and later checks need the whole log.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += QString::fromUtf8(process.readAllStandardError())).contains("AppWindow: shown at"), 30000);
        QVERIFY2(log.contains("Current app version: "), qPrintable(log));
        // Shown and painted without opening the room or the LAN: none of their libraries mapped.
        const QStringList mapped = testkit::mappedLibraries(QString::number(process.processId()));
        // Guards the next check: an empty list, as from a failed lookup, would contain no heavy
        // library and pass. The list is taken before SIGTERM because the mappings vanish with the
        // process.
        QVERIFY(!mapped.isEmpty());
        const QStringList heavy = testkit::heavyLibraries(mapped);
        QVERIFY2(heavy.isEmpty(), qPrintable(heavy.join('\n')));
        ::kill(process.processId(), SIGTERM);
        QVERIFY(process.waitForFinished(15000));
        // Picks up what was written while stopping, so Qt warnings during shutdown fail the test
        // too.
        log += QString::fromUtf8(process.readAllStandardError());
        // SIGTERM's default action would end the process as a crash exit, so this shows that the
        // program handled the signal and left by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QStringList warnings = qtWarnings(log);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The program links none of the late modules' libraries, directly (its own NEEDED entries)
    // or through another library (what the dynamic loader maps for it).
    void linksNoHeavyLibrary_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("readelf -d") << QStringLiteral("readelf") << QStringList{QStringLiteral("-d")};
        QTest::newRow("ldd") << QStringLiteral("ldd") << QStringList{};
    }

    void linksNoHeavyLibrary()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QProcess process;
        // The binary's path goes last, giving "readelf -d <binary>" and "ldd <binary>".
        process.start(tool, arguments << QStringLiteral(TERVALIN_APP_BINARY));
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        // Proves that the tool really listed libraries; otherwise unexpected output would yield no
        // names and pass the heavy check.
        QVERIFY2(output.contains("libQt6Core.so"), qPrintable(output));
        QStringList libraries;
        // Takes bare file names with their version digits, such as "libQt6Core.so.6". An ldd line
        // can name a library twice, before and after the arrow, which does no harm here.
        static const QRegularExpression library(QStringLiteral("lib[A-Za-z0-9_.+-]*\\.so[0-9.]*"));
        for (auto match = library.globalMatch(output); match.hasNext();)
            libraries << match.next().captured();
        const QStringList heavy = testkit::heavyLibraries(libraries);
        QVERIFY2(heavy.isEmpty(), qPrintable(heavy.join('\n')));
    }

    void missingConfigurationEndsWithAClearMessage()
    {
        QProcess process;
        // No test writes this name, so the variable points at a file that doesn't exist.
        start(process, m_dir.filePath(QStringLiteral("absent.env")));
        QVERIFY(process.waitForStarted(10000));
        // No signal is sent: the program has to end on its own within the time limit.
        QVERIFY(process.waitForFinished(30000));
        const QString log = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(log.contains("main: start-up failed: AppConfig: cannot read the configuration asset"),
                 qPrintable(log));
        // The failure has to come before any window is shown.
        QVERIFY2(!log.contains("AppWindow: shown"), qPrintable(log));
        QVERIFY2(qtWarnings(log).isEmpty(), qPrintable(log));
    }
};

// The test itself needs no display; only the child process has a window, on the offscreen
// platform.
QTEST_GUILESS_MAIN(TestAppBinary)
#include "test_app_binary.moc"
