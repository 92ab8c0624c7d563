/*
 * Checks that the preferences store keeps typed values in an INI file and answers nullopt for what
 * it cannot read as the asked type. Each slot works in a temporary folder of its own, and
 * persistence is shown by opening a second store on the path of the first. The folder check
 * changes the process's umask and XDG_CONFIG_HOME around one call, and the last slot counts errors
 * through a log observer.
 */
#include "platform/app_log.h"
#include "platform/settings_preferences_store.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The media settings' keys written, read back by a new store over the same file, removed;
// and a file edited by hand into nonsense read as absent with a logged error.
class TestPreferencesStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesSurviveANewStore()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("preferences.ini"));
        {
            // The block ends this store before the next one opens the file, so nothing held in the
            // object can answer the later reads.
            SettingsPreferencesStore store(file);
            // A key never written gives nullopt, which keeps "not chosen" apart from the stored
            // false checked below.
            QCOMPARE(store.readBool(QStringLiteral("media-enable-video")), std::nullopt);
            QCOMPARE(store.readString(QStringLiteral("media-video-dimensions")), std::nullopt);
            store.writeBool(QStringLiteral("media-enable-video"), true);
            store.writeBool(QStringLiteral("media-enable-audio"), false);
            // The comma matters: Qt's INI format reads an unquoted one as a list separator, so the
            // text must be written in a way that keeps it whole.
            store.writeString(QStringLiteral("media-video-device-id"), QStringLiteral("/dev/video0, front"));
            store.writeString(QStringLiteral("media-video-dimensions"), QStringLiteral("h720_169"));
        }
        SettingsPreferencesStore store(file);
        QCOMPARE(store.readBool(QStringLiteral("media-enable-video")), std::optional<bool>(true));
        QCOMPARE(store.readBool(QStringLiteral("media-enable-audio")), std::optional<bool>(false));
        QCOMPARE(store.readString(QStringLiteral("media-video-device-id")),
                 std::optional<QString>(QStringLiteral("/dev/video0, front")));
        QCOMPARE(store.readString(QStringLiteral("media-video-dimensions")),
                 std::optional<QString>(QStringLiteral("h720_169")));
        store.remove(QStringLiteral("media-video-device-id"));
        // Read through a fresh store while the old one is still alive, so the removal must not
        // wait for its destructor.
        QCOMPARE(SettingsPreferencesStore(file).readString(QStringLiteral("media-video-device-id")), std::nullopt);
    }

    // The configuration folder, made here on first use, is the user's alone (0700), also with
    // a umask that would leave it readable by all.
    void theDefaultFolderIsPrivate()
    {
        QTemporaryDir home;
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        // With 022 a folder made with plain 0777 would end up as 0755, so the 0700 expected below
        // has to be set on purpose.
        const mode_t mask = ::umask(022);
        // The umask belongs to the whole process, so it is changed for this call alone and
        // restored before a check can return early.
        const QString file = SettingsPreferencesStore::defaultFilePath();
        ::umask(mask);
        qputenv("XDG_CONFIG_HOME", before);
        const QString folder = QFileInfo(file).absolutePath();
        // Makes sure the mode is taken from a folder under the temporary home, not from the user's
        // real one.
        QVERIFY2(folder.startsWith(home.path()), qPrintable(folder));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also carries: 040700 becomes 0700.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    void nonsenseReadsAsAbsent()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("preferences.ini"));
        QFile edited(file);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        // Both lines are valid INI with unusable values: "maybe" is no boolean, and the unquoted
        // comma makes "a, b" a list of two instead of one string.
        edited.write("[General]\nmedia-enable-video=maybe\nmedia-audio-device-id=a, b\n");
        edited.close();

        QStringList errors;
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error)
                errors << record.message;
        });
        SettingsPreferencesStore store(file);
        const std::optional<bool> video = store.readBool(QStringLiteral("media-enable-video"));
        const std::optional<QString> audio = store.readString(QStringLiteral("media-audio-device-id"));
        // The observer refers to the local list, so it has to go before a failing check can leave
        // the slot.
        appLog().removeObserver(observer);
        QCOMPARE(video, std::nullopt);
        QCOMPARE(audio, std::nullopt);
        // One error for each unusable value, in the order of the reads, so the first names the
        // video key.
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].contains("media-enable-video"), qPrintable(errors[0]));
    }
};

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "test_preferences_store.moc"
