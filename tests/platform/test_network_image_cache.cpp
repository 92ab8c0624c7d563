// The image cache against a local HTTP server: files per URL, refresh by age, the
// bound on the folder, and what is never kept.

#include "platform/network_image_cache.h"
#include "support/await_task.h"
#include "support/fake_rest_server.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray png(QColor colour)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(ScriptedReply)

class TestNetworkImageCache : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;

    std::unique_ptr<NetworkImageCache> cache(qint64 maxBytes = 1024 * 1024, qint64 maxFileBytes = 512 * 1024)
    {
        NetworkImageCache::Options options;
        options.folder = m_dir->filePath(QStringLiteral("images"));
        options.maxBytes = maxBytes;
        options.maxFileBytes = maxFileBytes;
        options.maxAge = std::chrono::hours(24);
        options.clock = [this] { return m_now; };
        return std::make_unique<NetworkImageCache>(options);
    }

    QUrl url(const QString &path) const { return QUrl(m_server.url(path)); }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void init()
    {
        m_server.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_now = QDateTime::currentDateTimeUtc();
    }

    void keepsAFilePerUrlAndRefreshesItByAge()
    {
        auto images = cache();
        m_server.enqueue(ScriptedReply::text(png(Qt::red), 200, "image/png"));
        const QString path = testkit::awaitTask(images->localFile(url(QStringLiteral("/a.png"))));
        QCOMPARE(contents(path), png(Qt::red));
        QVERIFY(path.startsWith(images->folder() + QLatin1Char('/')));

        // Fresh: no request.
        QCOMPARE(testkit::awaitTask(images->localFile(url(QStringLiteral("/a.png")))), path);
        QCOMPARE(m_server.requests().size(), 1);

        // A day later it is fetched again.
        m_now = m_now.addSecs(25 * 3600);
        m_server.enqueue(ScriptedReply::text(png(Qt::blue), 200, "image/png"));
        QCOMPARE(testkit::awaitTask(images->localFile(url(QStringLiteral("/a.png")))), path);
        QCOMPARE(m_server.requests().size(), 2);
        QCOMPARE(contents(path), png(Qt::blue));

        // Stale and the server fails: the old file still serves.
        m_now = m_now.addSecs(25 * 3600);
        m_server.enqueue(ScriptedReply::text("down", 503));
        QCOMPARE(testkit::awaitTask(images->localFile(url(QStringLiteral("/a.png")))), path);
        QCOMPARE(contents(path), png(Qt::blue));
    }

    void givesNothingThatIsNotAnImageFromTheWeb_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ScriptedReply>("reply");
        // clang-format off
        QTest::newRow("an error page") << QStringLiteral("/x") << ScriptedReply::text("<html>", 200, "text/html");
        QTest::newRow("not found") << QStringLiteral("/x") << ScriptedReply::text(png(Qt::red), 404, "image/png");
        QTest::newRow("too large") << QStringLiteral("/x") << ScriptedReply::text(png(Qt::red) + QByteArray(4000, 0), 200, "image/png");
        QTest::newRow("a dropped connection") << QStringLiteral("/x") << ScriptedReply::dropped();
        QTest::newRow("a local file") << QStringLiteral("file:///etc/hostname") << ScriptedReply{};
        // clang-format on
    }

    void givesNothingThatIsNotAnImageFromTheWeb()
    {
        QFETCH(QString, address);
        QFETCH(ScriptedReply, reply);
        auto images = cache(1024 * 1024, 1024);
        m_server.enqueue(reply);
        const QUrl target = address.startsWith(u'/') ? url(address) : QUrl(address);
        QVERIFY_THROWS_EXCEPTION(NetworkImageCacheError, testkit::awaitTask(images->localFile(target)));
        QVERIFY(!QFile::exists(images->pathFor(target)));
    }

    // One byte now and then restarts the silence a fetch may keep; the deadline ends it all
    // the same, and nothing is kept of it.
    void aTrickledImageEndsAtTheDeadline()
    {
        NetworkImageCache::Options options;
        options.folder = m_dir->filePath(QStringLiteral("images"));
        options.timeout = std::chrono::milliseconds(1000);
        options.deadline = std::chrono::milliseconds(400);
        NetworkImageCache images(options);
        // 60 bytes, one every 100 ms: 6 s in all.
        m_server.enqueue(ScriptedReply::trickled(60, std::chrono::milliseconds(100)));
        const QUrl target = url(QStringLiteral("/slow.png"));
        QString failure;
        try {
            testkit::awaitTask(images.localFile(target));
        } catch (const NetworkImageCacheError &error) {
            failure = QString::fromUtf8(error.what());
        }
        QVERIFY2(failure.contains(QStringLiteral("no whole image within 400 ms")), qPrintable(failure));
        QVERIFY(!QFile::exists(images.pathFor(target)));
    }

    void theOldestFilesGoPastTheBound()
    {
        const qint64 one = png(Qt::red).size();
        auto images = cache(one * 2 + one / 2);
        QStringList paths;
        for (const QString &name : {QStringLiteral("/1"), QStringLiteral("/2"), QStringLiteral("/3")}) {
            m_server.enqueue(ScriptedReply::text(png(Qt::red), 200, "image/png"));
            paths << testkit::awaitTask(images->localFile(url(name)));
            m_now = m_now.addSecs(60);
        }
        QVERIFY(!QFile::exists(paths[0]));
        QVERIFY(QFile::exists(paths[1]));
        QVERIFY(QFile::exists(paths[2]));
        QVERIFY(images->sizeOnDisk() <= one * 2 + one / 2);
    }
};

QTEST_MAIN(TestNetworkImageCache)
#include "test_network_image_cache.moc"
