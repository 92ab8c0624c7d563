/*
 * Sends HTTP requests through Qt's network classes and ends each in a response or a thrown error.
 * HttpClient::send() checks and encodes the request before anything goes out, dispatches it, ties
 * time-outs, size limit and cancelling to the reply, waits, then decodes, logs and returns or
 * throws. The watchers and the decoder share an AbortState, which tells an abort made here from a
 * failure of the network. Logs and errors carry a redacted copy of the URL, and each thread has
 * its own access manager.
 */
#include "services/http_client.h"

#include "platform/error_reporter.h"
#include "services/http_log.h"
#include "services/rest_url.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

namespace {

constexpr auto redactedText = "<redacted>";

// Deletes through the event loop: the coroutine can resume from within the reply's own finished
// signal, where a direct delete would destroy the object that is still emitting.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

// Why the client itself aborted a reply, if it did.
struct AbortState {
    // Empty until the client aborts. Once set, decodeReply() takes it as the cause, whatever the
    // reply itself reports.
    std::optional<HttpFailureKind> kind;
    QString message;
};

// Header names are compared without regard to case, so "authorization" is redacted too. The name
// stays visible: "Authorization: <redacted>, Accept: text/plain".
QString headerLine(const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers) {
        const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0
            || name.compare("Cookie", Qt::CaseInsensitive) == 0;
        parts << QString::fromLatin1(name) + QStringLiteral(": ")
                + (secret ? QLatin1String(redactedText) : QString::fromLatin1(value));
    }
    return parts.join(QStringLiteral(", "));
}

// A body as the log shows it: its first few kB.
QString loggedBody(const QString &body)
{
    // A body of exactly the limit is shown whole. A longer one is cut, and its full length is
    // added so that the reader can tell.
    if (body.size() <= loggedBodyCharacters)
        return body;
    return body.left(loggedBodyCharacters) + QStringLiteral("… (%1 characters)").arg(body.size());
}

// Turns a body into a JSON value and falls back to plain text, so it never fails on what a server
// sends. An empty body becomes an empty string.
QJsonValue decodeBody(const QByteArray &body)
{
    if (body.isEmpty())
        return QString();
    QJsonParseError error{};
    // Wrapping lets a bare scalar ("true", "\"ok\"", "5") parse as well.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size test catches bodies that parse only because of the brackets: "5" becomes [5] and
    // gives 5, but "1,2" becomes an array of two and is kept as text, as is a body of blanks,
    // which gives an empty array.
    if (error.error == QJsonParseError::NoError && document.isArray() && document.array().size() == 1)
        return document.array().first();
    return QString::fromUtf8(body);
}

// Meant for arrays and objects: toObject() yields an empty object for any other value, which would
// come out as "{}".
QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

bool hasHeader(const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// A known error gives its enumerator, such as ConnectionRefusedError; a value without one gives
// its number.
QString networkErrorName(QNetworkReply::NetworkError error)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

// A file name inside a quoted header value: quotes and line breaks would end it early.
QString quotedHeaderSafe(QString text)
{
    text.replace(u'"', u'_').replace(u'\r', u'_').replace(u'\n', u'_');
    return text;
}

// The caller owns the result. Until release() the unique_ptr holds it, so an unreadable file that
// throws halfway also frees the parts and files gathered so far.
QHttpMultiPart *buildMultipart(const QList<MultipartField> &fields)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const MultipartField &field : fields) {
        QHttpPart part;
        // An empty path marks a text field; a part with a path is sent as a file.
        if (field.filePath.isEmpty()) {
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(quotedHeaderSafe(field.name)));
            part.setBody(field.value.toUtf8());
        } else {
            // The part only reads from the file and does not own it. As a child of the multipart
            // the file stays open until the upload is done with it.
            auto *file = new QFile(field.filePath, multipart.get());
            if (!file->open(QIODevice::ReadOnly))
                throw ServiceError(QStringLiteral("HttpClient: cannot read the file of part \"%1\": %2")
                                       .arg(field.name, file->errorString()));
            // Judged by the extension alone, without reading the content; an unknown extension
            // gives application/octet-stream.
            const QString mime = QMimeDatabase().mimeTypeForFile(field.filePath, QMimeDatabase::MatchExtension).name();
            part.setHeader(QNetworkRequest::ContentTypeHeader, mime);
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                               .arg(quotedHeaderSafe(field.name), quotedHeaderSafe(field.fileName)));
            part.setBodyDevice(file);
        }
        multipart->append(part);
    }
    return multipart.release();
}

QString multipartLine(const QList<MultipartField> &fields)
{
    QStringList parts;
    for (const MultipartField &field : fields)
        parts << (field.filePath.isEmpty() ? field.name + QStringLiteral("=") + field.value
                                           : field.name + QStringLiteral("=<file ") + field.fileName + u'>');
    return QStringLiteral("multipart ") + parts.join(QStringLiteral(", "));
}

// Expects the method in upper case, as checkedTarget() leaves it, because the comparisons are
// exact.
QNetworkReply *dispatch(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method,
                        const QByteArray &body, QHttpMultiPart *multipart)
{
    if (multipart) {
        if (method == "POST")
            return manager.post(request, multipart);
        if (method == "PUT")
            return manager.put(request, multipart);
        return manager.sendCustomRequest(request, method, multipart);
    }
    // A body given with GET is not sent.
    if (method == "GET")
        return manager.get(request);
    if (method == "POST")
        return manager.post(request, body);
    if (method == "PUT")
        return manager.put(request, body);
    // PATCH and DELETE may carry a body: only the custom request sends one.
    return manager.sendCustomRequest(request, method, body);
}

} // namespace

namespace {

// An access manager may be used only on the thread it belongs to, hence one per thread. The
// QPointer turns null when the manager is deleted, so the next request on that thread makes a new
// one. Returned by reference so that callers can set it.
QPointer<QNetworkAccessManager> &threadManager()
{
    thread_local QPointer<QNetworkAccessManager> manager;
    return manager;
}

// Runs at the start of the application's destruction, on its thread. As a child of the
// application the manager went only after the application had half gone, while its
// network thread could still deliver events through it, which crashed at exit.
void deleteMainThreadManager()
{
    delete threadManager().data();
}

} // namespace

// Creates the calling thread's manager on first use and returns the same one afterwards. The
// application's thread and other threads differ only in how the manager is deleted.
QNetworkAccessManager &networkAccessManager()
{
    QPointer<QNetworkAccessManager> &manager = threadManager();
    if (!manager) {
        QThread *thread = QThread::currentThread();
        QCoreApplication *app = QCoreApplication::instance();
        if (app && thread == app->thread()) {
            manager = new QNetworkAccessManager;
            // The routine runs on the application's thread, so its thread-local pointer is the one
            // set here.
            qAddPostRoutine(deleteMainThreadManager);
        } else {
            manager = new QNetworkAccessManager;
            // Deferred deletes run as the thread finishes.
            QObject::connect(thread, &QThread::finished, manager.data(), &QObject::deleteLater);
        }
    }
    return *manager;
}

// Only the first call counts: later ones neither change the reason nor emit again. The reason is
// stored before the signal because the handler in watchReply() reads it.
void CancelToken::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_reason = reason;
    emit cancelled();
}

// The empty path is what makes buildMultipart() and multipartLine() treat the part as text.
MultipartField MultipartField::text(const QString &name, const QString &value)
{
    return MultipartField{name, value, {}, {}};
}

// Without a file name the last piece of the path is used: "/tmp/a/pic.png" gives "pic.png".
MultipartField MultipartField::file(const QString &name, const QString &path, const QString &fileName)
{
    return MultipartField{name, {}, path, fileName.isEmpty() ? path.section(u'/', -1) : fileName};
}

HttpClient::HttpClient(Options options)
    : m_options(options)
{
}

// The reverse of decodeBody() for logs and messages. A string comes back bare, without JSON
// quotes, and an undefined value as empty text.
QString bodyText(const QJsonValue &data)
{
    if (data.isString())
        return data.toString();
    if (data.isObject() || data.isArray())
        return QString::fromUtf8(encodeJson(data));
    if (data.isUndefined())
        return {};
    // Scalars: their JSON text.
    const QByteArray wrapped = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact);
    // QJsonDocument writes only arrays and objects, so the scalar was put in an array and the
    // brackets are cut off: "[true]" has 6 characters, and the 4 from position 1 are "true".
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

namespace {

// The request line of logs and messages, with the URL stripped of secrets.
struct Target {
    QByteArray method;
    QUrl url;
    // For logs, errors and the response; url is used only for sending.
    QUrl shownUrl;
    QString text; // "METHOD shown-url"
};

// Refuses a bad request while there is still no reply to clean up.
Target checkedTarget(const HttpRequest &request)
{
    Target target;
    target.method = request.method.toUpper();
    target.url = QUrl::fromEncoded(request.url.toUtf8(), QUrl::StrictMode);
    target.shownUrl = resturl::redacted(target.url);
    target.text = QString::fromLatin1(target.method) + u' ' + target.shownUrl.toString(QUrl::FullyEncoded);
    // A relative address such as "/games" can be a valid QUrl, so the scheme is tested as well.
    // The message shows the redacted URL.
    if (!target.url.isValid() || (target.url.scheme() != u"http" && target.url.scheme() != u"https"))
        throw HttpError(HttpFailureKind::unknown,
                        QStringLiteral("HttpClient: not an http(s) URL: ")
                            + target.shownUrl.toString(QUrl::FullyEncoded),
                        target.method, target.shownUrl);
    // A token emits its signal only once, so one cancelled earlier would never reach the handler
    // in watchReply() and has to be caught here.
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpFailureKind::cancel,
                        QStringLiteral("HttpClient: cancelled before sending ") + target.text + QStringLiteral(": ")
                            + request.cancelToken->reason(),
                        target.method, target.shownUrl);
    return target;
}

struct EncodedRequest {
    QNetworkRequest request;
    // Kept beside the request, with any Content-Type added here, so that logRequest() can list
    // them.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHttpMultiPart *multipart = nullptr; // owned by the reply once sent
    QString bodyLine; // the body as the log shows it
};

// Fails with ServiceError when a multipart file cannot be read.
EncodedRequest encodeRequest(const HttpRequest &request, const QUrl &url)
{
    EncodedRequest encoded;
    encoded.request = QNetworkRequest(url);
    encoded.headers = request.headers;
    // A multipart takes precedence over JSON when both are set. No Content-Type is added for it,
    // because Qt writes that header with the boundary between the parts.
    if (request.multipart) {
        encoded.multipart = buildMultipart(*request.multipart);
        encoded.bodyLine = multipartLine(*request.multipart);
    } else if (request.json) {
        encoded.body = encodeJson(*request.json);
        // A Content-Type given by the caller wins, in whatever case it is written.
        if (!hasHeader(encoded.headers, "Content-Type"))
            encoded.headers.emplaceBack("Content-Type", "application/json");
        encoded.bodyLine = QString::fromUtf8(encoded.body);
    }
    for (const auto &[name, value] : encoded.headers)
        encoded.request.setRawHeader(name, value);
    return encoded;
}

void logRequest(const HttpRequest &request, const EncodedRequest &encoded, const Target &target)
{
    QString line = QStringLiteral("HttpClient: --> ") + target.text;
    if (!encoded.headers.isEmpty())
        line += QStringLiteral(" [") + headerLine(encoded.headers) + u']';
    // A secret body is replaced as a whole, but the line still shows that there was one.
    if (!encoded.bodyLine.isEmpty())
        line += u' ' + (request.secretRequestBody ? QLatin1String(redactedText) : loggedBody(encoded.bodyLine));
    httpLog().debug(line);
}

// Upload progress, the connect and receive time-outs and the cancel token, all
// tied to the reply.
void watchReply(QNetworkReply *raw, const HttpRequest &request, const HttpClient::Options &options,
                const Target &target, std::shared_ptr<AbortState> abortState)
{
    // The first abort wins, and a finished reply is left alone. Kind and message are set before
    // abort(), which emits finished itself and can resume the waiting coroutine at once; set
    // later, they would be missed by decodeReply().
    auto abortWith = [raw, abortState](HttpFailureKind kind, const QString &message) {
        if (abortState->kind || raw->isFinished())
            return;
        abortState->kind = kind;
        abortState->message = message;
        raw->abort();
    };
    const QString text = target.text;

    if (request.onSendProgress) {
        // Qt reports a total of -1 when the size is unknown and can report 0, so the callback gets
        // only totals it can divide by.
        QObject::connect(raw, &QNetworkReply::uploadProgress, raw,
                         [callback = request.onSendProgress](qint64 sent, qint64 total) {
                             if (total > 0)
                                 callback(sent, total);
                         });
    }
    // A limit of zero or less switches the time-out off; the same goes for the receive time-out
    // and the size limit below. The timer is a child of the reply and goes with it.
    if (options.connectTimeout.count() > 0) {
        auto *timer = new QTimer(raw);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, raw, [abortWith, text, options] {
            abortWith(HttpFailureKind::connectionTimeout,
                      QStringLiteral("HttpClient: no connection within %1 ms for ").arg(options.connectTimeout.count())
                          + text);
        });
        // Bytes going out mean the connection stands.
        QObject::connect(raw, &QNetworkReply::requestSent, timer, &QTimer::stop);
        QObject::connect(raw, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
        // Progress can be reported with nothing sent yet, which says nothing about the connection,
        // so only a positive count stops the timer.
        QObject::connect(raw, &QNetworkReply::uploadProgress, timer, [timer](qint64 sent, qint64) {
            if (sent > 0)
                timer->stop();
        });
        timer->start(options.connectTimeout);
    }
    // Set up here but started by the first headers or bytes, and restarted by each further one. It
    // limits the gaps within a reply, not its length: with a limit of 10 s, pieces that come every
    // 6 s can go on for minutes.
    if (options.receiveTimeout.count() > 0) {
        auto *timer = new QTimer(raw);
        timer->setSingleShot(true);
        timer->setInterval(options.receiveTimeout);
        QObject::connect(timer, &QTimer::timeout, raw, [abortWith, text, options] {
            abortWith(HttpFailureKind::receiveTimeout,
                      QStringLiteral("HttpClient: no reply bytes for %1 ms from ").arg(options.receiveTimeout.count())
                          + text);
        });
        auto restart = [timer] { timer->start(); };
        QObject::connect(raw, &QNetworkReply::metaDataChanged, timer, restart);
        QObject::connect(raw, &QNetworkReply::readyRead, timer, restart);
        QObject::connect(raw, &QNetworkReply::finished, timer, &QTimer::stop);
    }
    if (options.maxReplyBytes > 0) {
        const qint64 limit = options.maxReplyBytes;
        // A reply of exactly the limit passes; one byte more is aborted.
        auto tooLarge = [abortWith, text, limit](qint64 bytes) {
            if (bytes <= limit)
                return;
            httpLog().warning(QStringLiteral("HttpClient: aborted ") + text
                              + QStringLiteral(": the reply passes %1 bytes (%2)").arg(limit).arg(bytes));
            abortWith(HttpFailureKind::tooLarge,
                      QStringLiteral("HttpClient: the reply to %1 passes %2 bytes").arg(text).arg(limit));
        };
        // The declared length first, before a byte of the body is kept.
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, tooLarge] {
            // Without a readable Content-Length ok stays false, and only the count of received
            // bytes below applies.
            bool ok = false;
            const qint64 declared = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok)
                tooLarge(declared);
        });
        // Nothing reads from the reply before it has finished, so bytesAvailable() is the whole
        // body received so far.
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, tooLarge] { tooLarge(raw->bytesAvailable()); });
    }
    if (request.cancelToken) {
        // With the reply as context the connection ends with it, so a token that is cancelled
        // later does not touch a deleted reply. The bare token pointer is enough, since the lambda
        // runs only while that token emits.
        QObject::connect(request.cancelToken.get(), &CancelToken::cancelled, raw,
                         [abortWith, text, token = request.cancelToken.get()] {
                             abortWith(HttpFailureKind::cancel,
                                       QStringLiteral("HttpClient: cancelled ") + text + QStringLiteral(": ")
                                           + token->reason());
                         });
    }
}

// A finished reply: the response, and the failure when it is one.
struct Outcome {
    // A success sets only the response, a status outside 200 to 299 sets both, and an abort or a
    // missing status sets only the failure.
    std::optional<HttpResponse> response;
    std::optional<HttpError> failure;
};

Outcome decodeReply(QNetworkReply *raw, const AbortState &abortState, const Target &target)
{
    Outcome outcome;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the status, because an aborted reply may already have one: a reply that is too
    // large can have announced 200 in its headers.
    if (abortState.kind) {
        outcome.failure.emplace(*abortState.kind, abortState.message, target.method, target.shownUrl);
        return outcome;
    }
    // No status means that no HTTP answer came, as with a refused connection or an unknown host.
    if (!status.isValid()) {
        outcome.failure.emplace(HttpFailureKind::connectionError,
                                QStringLiteral("HttpClient: ") + target.text + QStringLiteral(" failed: ")
                                    + networkErrorName(raw->error()),
                                target.method, target.shownUrl);
        return outcome;
    }
    HttpResponse &response = outcome.response.emplace();
    response.statusCode = status.toInt();
    // Reading empties the reply, so the raw bytes are kept and the decoded value is made from
    // them.
    response.body = raw->readAll();
    response.data = decodeBody(response.body);
    response.url = target.shownUrl;
    for (const auto &pair : raw->rawHeaderPairs())
        response.headers.emplaceBack(pair.first, pair.second);
    // The status alone decides: 200 and 299 pass, 199 and 300 fail. The failure carries the
    // response, so its body can still be read.
    if (response.statusCode < 200 || response.statusCode > 299)
        outcome.failure.emplace(HttpFailureKind::badResponse,
                                QStringLiteral("HttpClient: ") + target.text + QStringLiteral(" answered with status ")
                                    + QString::number(response.statusCode),
                                target.method, target.shownUrl, response);
    return outcome;
}

// Logs the outcome, hands 5xx replies to the error reporter; the response, or
// the failure thrown.
HttpResponse report(Outcome outcome, const HttpRequest &request, const HttpClient::Options &options,
                    const Target &target, qint64 elapsedMs)
{
    // A missing failure means that decodeReply() has set the response, so it can be used here
    // without a test.
    if (!outcome.failure) {
        // A reply's body can be large: written out only when the line is seen.
        if (options.logging && httpLog().wants(AppLogger::Level::debug))
            httpLog().debug(QStringLiteral("HttpClient: <-- ") + QString::number(outcome.response->statusCode) + u' '
                            + target.text + QStringLiteral(" (") + QString::number(elapsedMs) + QStringLiteral(" ms) ")
                            + (request.secretReplyBody ? QLatin1String(redactedText)
                                                       : loggedBody(bodyText(outcome.response->data))));
        return std::move(*outcome.response);
    }
    const HttpError &failure = *outcome.failure;
    // claimReport() comes last in the condition, so a failure that is not to be reported is not
    // claimed. A status in this range also means that there is a response whose body can be passed
    // on.
    if (options.reportServerErrors && failure.statusCode() >= 500 && failure.statusCode() <= 599
        && failure.claimReport()) {
        try {
            errorReporter().reportHttpFailure(failure.statusCode(), failure.response()->body, target.shownUrl);
        } catch (...) {
            // Reporting is best effort.
        }
    }
    if (options.logging && httpLog().wants(AppLogger::Level::debug)) {
        QString line = QStringLiteral("HttpClient: <-- failed (%1 ms) ").arg(elapsedMs) + failure.message();
        if (failure.response())
            line += u' '
                + (request.secretReplyBody ? QLatin1String(redactedText)
                                           : loggedBody(bodyText(failure.response()->data)));
        httpLog().debug(line);
    }
    // Only the message changes, and only after the log line with the first wording: a 404 with the
    // body {"a":1} reads Backend Error [404]: {"a":1}. Failures without a response keep their own
    // message.
    if (options.backendErrors && failure.response())
        throw failure.withMessage(QStringLiteral("Backend Error [") + QString::number(failure.statusCode())
                                  + QStringLiteral("]: ") + bodyText(failure.response()->data));
    throw std::move(*outcome.failure);
}

} // namespace

// The request is taken by value and lives in the coroutine's frame, which keeps its cancel token
// and callback there during the wait. Failures, even those of the first checks, reach whoever
// awaits the task.
QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) const
{
    // Copied: the client may be gone before the reply arrives.
    const Options options = m_options;
    const Target target = checkedTarget(request);
    EncodedRequest encoded = encodeRequest(request, target.url); // throws before anything is sent
    if (options.logging && httpLog().wants(AppLogger::Level::debug))
        logRequest(request, encoded, target);

    QElapsedTimer elapsed;
    elapsed.start();
    // Owned from here on, so the reply is also deleted when report() throws.
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        dispatch(networkAccessManager(), encoded.request, target.method, encoded.body, encoded.multipart));
    // Qt reads the multipart during the upload without taking ownership. As a child of the reply
    // it lives long enough and is deleted with it, together with its files.
    if (encoded.multipart)
        encoded.multipart->setParent(reply.get());
    QNetworkReply *raw = reply.get();
    // Shared between this frame and the handlers on the reply, which may still exist after the
    // coroutine has ended, as the reply is deleted later.
    auto abortState = std::make_shared<AbortState>();
    watchReply(raw, request, options, target, abortState);

    // Resumes when the reply has finished, whether it succeeded, failed or was aborted;
    // decodeReply() sorts out which.
    co_await raw;

    Outcome outcome = decodeReply(raw, *abortState, target);
    co_return report(std::move(outcome), request, options, target, elapsed.elapsed());
}
