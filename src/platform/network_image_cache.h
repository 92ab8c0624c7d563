#pragma once

#include "platform/alive_check.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

class NetworkImageCacheError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct NetworkImageCacheOptions {
    QString folder; // empty: "images" in the application's cache folder
    qint64 maxBytes = 64LL * 1024 * 1024; // the whole folder
    qint64 maxFileBytes = 8LL * 1024 * 1024; // one image
    std::chrono::seconds maxAge = std::chrono::hours(24 * 7);
    std::chrono::milliseconds timeout = std::chrono::seconds(15); // no bytes for this long ends a fetch
    // A fetch ends by then however the bytes trickle in: one byte now and then restarts the
    // silence above, and a picture is never worth a connection held open for good.
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    std::function<QDateTime()> clock; // empty: the system clock
};

// Images of the web kept as local files: notification pictures, avatars and game
// covers. A file is named by a hash of its URL, fetched again once it is older than the
// maximum age, and the oldest files go when the folder grows past its bound. The folder
// and its files are the user's alone (0700 and 0600).
// Used from one thread; the owner keeps it alive while its tasks run.
class NetworkImageCache
{
public:
    using Options = NetworkImageCacheOptions;

    explicit NetworkImageCache(Options options = {});
    ~NetworkImageCache();
    NetworkImageCache(const NetworkImageCache &) = delete;
    NetworkImageCache &operator=(const NetworkImageCache &) = delete;

    // A local file holding the image of an http(s) URL: the kept one while it is fresh,
    // otherwise fetched anew (the stale one still serves when the fetch fails). Fails
    // with NetworkImageCacheError when there is no image to give.
    QCoro::Task<QString> localFile(QUrl url);

    QString pathFor(const QUrl &url) const;
    QString folder() const { return m_options.folder; }
    // Bytes of every file in the folder.
    qint64 sizeOnDisk() const;

private:
    QCoro::Task<QByteArray> fetch(QUrl url);
    void store(const QString &path, const QByteArray &image);
    void prune(const QString &keep);
    QDateTime now() const;

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    Lifetime m_lifetime;
};
