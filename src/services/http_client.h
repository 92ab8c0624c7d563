#pragma once

#include "services/service_error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The network access manager of the calling thread, made on first use and
// deleted with the thread (or the application, on the main thread).
QNetworkAccessManager &networkAccessManager();

// Lets a caller give up on a request; the request fails with kind cancel.
class CancelToken : public QObject
{
    Q_OBJECT

public:
    void cancel(const QString &reason);
    bool isCancelled() const { return m_cancelled; }
    QString reason() const { return m_reason; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
    QString m_reason;
};

// One part of a multipart/form-data body: a text field, or a file read from a
// path when the request is sent.
struct MultipartField {
    QString name;
    QString value;
    QString filePath; // empty for a text field
    QString fileName;

    static MultipartField text(const QString &name, const QString &value);
    // fileName empty: the last segment of the path.
    static MultipartField file(const QString &name, const QString &path, const QString &fileName = {});
};

struct HttpRequest {
    QByteArray method = "GET";
    QString url; // percent-encoded text, see resturl
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QJsonValue> json; // an object or array, sent as JSON
    std::optional<QList<MultipartField>> multipart;
    // Bodies that carry passwords, tokens or setup keys never reach the log.
    bool secretRequestBody = false;
    bool secretReplyBody = false;
    // Bytes of the body sent so far and its total size.
    std::function<void(qint64, qint64)> onSendProgress;
    std::shared_ptr<CancelToken> cancelToken;
};

// A reply body is read whole and decoded on the calling thread: no JSON reply of the
// backend comes near this, and a hostile or broken server must not take the memory.
inline constexpr qint64 defaultMaxReplyBytes = 8LL * 1024 * 1024;
// Bodies in the HTTP log stop after this many characters.
inline constexpr qsizetype loggedBodyCharacters = 4096;

// A JSON HTTP client over the thread's QNetworkAccessManager. It is a plain
// value: copies share nothing but their options. Every reply with a status
// outside 200..299 fails with an HttpError carrying the reply.
class HttpClient
{
public:
    struct Options {
        // Zero means no bound.
        std::chrono::milliseconds connectTimeout{0};
        // Longest silence between reply bytes once the reply has begun.
        std::chrono::milliseconds receiveTimeout{0};
        // Writes requests, replies and failures to httpLog(), secrets left out.
        bool logging = true;
        // Hands replies with a status from 500 to 599 to the error reporter.
        bool reportServerErrors = false;
        // Rewrites failures with a reply to "Backend Error [status]: body".
        bool backendErrors = false;
        // The largest reply body: a reply that declares or brings more is aborted as it
        // arrives and fails with kind tooLarge. Zero means no bound.
        qint64 maxReplyBytes = defaultMaxReplyBytes;
    };

    HttpClient() = default;
    explicit HttpClient(Options options);

    const Options &options() const { return m_options; }

    // Fails with HttpError, or ServiceError when a multipart file cannot be read
    // (then nothing is sent).
    QCoro::Task<HttpResponse> send(HttpRequest request) const;

private:
    Options m_options;
};

// Text form of a decoded body: JSON text for objects and arrays, the text
// itself for a text body.
QString bodyText(const QJsonValue &data);
