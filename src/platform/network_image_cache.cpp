/*
 * Keeps downloaded images as files and hands out their paths. localFile returns a copy that is
 * young enough; otherwise it fetches the image, stores it and prunes the folder, and when one of
 * these steps fails it falls back to an older copy if there is one. There is no index: the file
 * name is derived from the URL, and the file's modification time serves both as its age and as the
 * order of removal.
 */
#include "platform/network_image_cache.h"
#include "platform/log_and_pass.h"

#include "platform/app_log.h"
#include "platform/private_files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

QString prefix()
{
    return QStringLiteral("NetworkImageCache: ");
}

NetworkImageCacheError failure(const QString &message)
{
    return NetworkImageCacheError((prefix() + message).toStdString());
}

} // namespace

NetworkImageCache::NetworkImageCache(Options options)
    : m_options(std::move(options))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    if (m_options.folder.isEmpty())
        m_options.folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

NetworkImageCache::~NetworkImageCache() = default;

QDateTime NetworkImageCache::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

QString NetworkImageCache::pathFor(const QUrl &url) const
{
    // The whole encoded URL is hashed, so addresses that differ only in their query get separate
    // files. The hex digest is 64 characters long and holds nothing that a path could misread.
    const QByteArray key = url.toString(QUrl::FullyEncoded).toUtf8();
    return m_options.folder + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
}

qint64 NetworkImageCache::sizeOnDisk() const
{
    qint64 total = 0;
    const QFileInfoList files = QDir(m_options.folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files)
        total += file.size();
    return total;
}

QCoro::Task<QString> NetworkImageCache::localFile(QUrl url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw failure(QStringLiteral("not a web address: ") + url.toString());
    const QString path = pathFor(url);
    const QFileInfo kept(path);
    if (kept.exists()) {
        // A copy fetched 100 seconds ago has age 100. One dated later than now() has a negative
        // age and counts as fresh.
        const qint64 age = kept.lastModified().secsTo(now());
        if (age < m_options.maxAge.count())
            co_return path;
    }
    // The cache may be destroyed during the fetch, so members are used after it only while alive
    // holds.
    const AliveCheck alive(m_lifetime);
    try {
        const QByteArray image = co_await fetch(url);
        // Thrown inside the try on purpose: the handler below finds alive false and passes it on
        // without offering a stale file.
        if (!alive)
            throw failure(QStringLiteral("gone"));
        store(path, image);
        prune(path);
        co_return path;
    } catch (const NetworkImageCacheError &error) {
        if (alive && QFileInfo::exists(path)) {
            logFailure(prefix() + QStringLiteral("kept a stale image: "), std::current_exception(),
                       AppLogger::Level::debug);
            co_return path;
        }
        throw;
    }
}

QCoro::Task<QByteArray> NetworkImageCache::fetch(QUrl url)
{
    QNetworkRequest request(url);
    // This timeout runs only while no bytes move, so a slow trickle could go on without end. The
    // deadline below limits the whole transfer.
    request.setTransferTimeout(int(m_options.timeout.count()));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const qint64 limit = m_options.maxFileBytes;
    QPointer<QNetworkReply> reply(m_network->get(request));
    std::shared_ptr<QNetworkReply> owner(reply.data(), [](QNetworkReply *r) { r->deleteLater(); });
    // An aborted reply reports only that it was cancelled. These two flags remember which limit
    // caused it.
    bool tooLarge = false;
    bool overdue = false;
    QObject::connect(reply.data(), &QNetworkReply::downloadProgress, reply.data(),
                     [&tooLarge, limit, reply](qint64 received, qint64 total) {
                         // total is -1 when the server gives no length; then only the received
                         // bytes count. A declared length over the limit stops the transfer early.
                         if (received > limit || total > limit) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });
    if (m_options.deadline.count() > 0) {
        auto *deadline = new QTimer(reply.data());
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply.data(), [&overdue, reply] {
            if (reply->isFinished())
                return;
            overdue = true;
            reply->abort();
        });
        deadline->start(m_options.deadline);
    }
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    // The flags come before the general error check, which would otherwise report an abort of ours
    // as a plain failed fetch.
    if (tooLarge)
        throw failure(QStringLiteral("image larger than %1 bytes: ").arg(limit) + url.toString());
    if (overdue)
        throw failure(QStringLiteral("no whole image within %1 ms: ").arg(m_options.deadline.count()) + url.toString());
    // Without an HTTP answer the attribute is empty and status becomes 0, which the range check
    // refuses.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        throw failure(QStringLiteral("fetching %1 failed (status %2): ").arg(url.toString()).arg(status)
                      + reply->errorString());
    const QByteArray body = reply->readAll();
    // Checked again on the bytes actually read, whatever the progress signals said. With a limit
    // of 1000, a body of 1000 passes and one of 1001 does not.
    if (body.size() > limit)
        throw failure(QStringLiteral("image larger than %1 bytes: ").arg(limit) + url.toString());
    // Only images are kept: an error page or anything else never becomes a picture.
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    // The format is recognised from the data; the Content-Type header plays no part.
    if (!QImageReader(&buffer).canRead())
        throw failure(QStringLiteral("not an image: ") + url.toString());
    co_return body;
}

void NetworkImageCache::store(const QString &path, const QByteArray &image)
{
    if (!makePrivateFolder(m_options.folder))
        throw failure(QStringLiteral("cannot create ") + m_options.folder);
    // The data goes to a temporary file that replaces the target at commit. If a step before that
    // fails, an older copy stays whole and localFile can still return it.
    QSaveFile file(path);
    // Private from the start: the file is made with these permissions, not opened up first.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(privateFilePermissions)
        || file.write(image) != image.size() || !file.commit())
        throw failure(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
    // The file's time is when it was fetched, whatever the clock of the test or the system says.
    QFile touched(path);
    if (touched.open(QIODevice::ReadWrite))
        touched.setFileTime(now().toLocalTime(), QFileDevice::FileModificationTime);
}

void NetworkImageCache::prune(const QString &keep)
{
    QFileInfoList files = QDir(m_options.folder).entryInfoList(QDir::Files | QDir::Hidden);
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    if (total <= m_options.maxBytes)
        return;
    // Oldest first, by the fetch time that store() sets.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &file : files) {
        // With maxBytes 100 and files of 50, 40 and 30 from oldest to newest, the total is 120;
        // removing the first leaves 70 and the loop ends.
        if (total <= m_options.maxBytes)
            break;
        // localFile is about to return this path, so it stays even when it alone exceeds maxBytes.
        if (file.absoluteFilePath() == QFileInfo(keep).absoluteFilePath())
            continue;
        // A file that cannot be removed still counts in the total, and the loop goes on to the
        // next one.
        if (QFile::remove(file.absoluteFilePath()))
            total -= file.size();
    }
}
