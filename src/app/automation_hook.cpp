/*
 * Serves a line-based JSON protocol on a local socket, through which another process can list,
 * read, type into and click the application's widgets. startFromEnvironment() creates the hook
 * only when the environment names a socket path, and listen() accepts that path only inside a
 * private folder. Each complete line then goes from onReadyRead() to handle(), which finds the
 * widget, acts on it with synchronous events and returns the object that is written back as one
 * line. The hook runs on the event loop of the thread it lives in, which must be the GUI thread
 * since it touches widgets.
 */
#include "app/automation_hook.h"

#include "platform/app_log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 65536 bytes, the most that may wait in a connection without a line end.
constexpr qint64 maxLineBytes = 64 * 1024;

QJsonObject failure(const QString &error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// Asks the known widget classes first, since each keeps its text under a different getter; other
// widgets are asked through their "text" property.
QString widgetText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return text->toPlainText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->toPlainText();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    // Widgets that paint their text say it through their accessible name.
    const QVariant text = widget->property("text");
    // A "text" property that exists but is empty still counts; the accessible name is used only
    // when there is no such property.
    return text.isValid() ? text.toString() : widget->accessibleName();
}

// Used by both "list" and "read", so the two give a widget the same fields. "visible" is false
// also when a parent is hidden.
QJsonObject describe(const QWidget *widget)
{
    return QJsonObject{{QStringLiteral("name"), widget->objectName()},
                       {QStringLiteral("label"), widget->accessibleName()},
                       {QStringLiteral("type"), QString::fromLatin1(widget->metaObject()->className())},
                       {QStringLiteral("text"), widgetText(widget)},
                       {QStringLiteral("visible"), widget->isVisible()},
                       {QStringLiteral("enabled"), widget->isEnabled()}};
}

// Typed as a user would: key events into the widget, so edit signals and validation run.
void typeInto(QWidget *widget, const QString &text, bool replace)
{
    // Focus comes first, as it would for a user, so focus handling in the widget runs before the
    // first key.
    widget->setFocus(Qt::OtherFocusReason);
    // With everything selected, the first typed character replaces the old content. Without this
    // the text goes in at the cursor. Widgets of other classes get the keys only.
    if (replace) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->selectAll();
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            rich->selectAll();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            plain->selectAll();
    }
    for (const QChar ch : text) {
        // The key code is 0: the character travels in the event's text, which is what the editors
        // insert.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

void clickOn(QWidget *widget)
{
    // click() emits the button's signals whatever its shape, so no position has to be worked out
    // for it.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    // Other widgets get a press and a release at their centre, in local and global coordinates; a
    // widget that reacts on release needs both.
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The release reports the left button as its cause but no button as still held, the state a
    // real release leaves.
    QCoreApplication::sendEvent(widget, &release);
}

bool privateFolder(const QString &path, QString *error)
{
    // The folder is checked, not the socket, which need not exist yet. A relative path is resolved
    // against the working directory.
    const QString folder = QFileInfo(path).absolutePath();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("no folder ") + folder;
        return false;
    }
    // The mask 0077 covers all rights of group and others. Mode 0700 leaves 0 and passes; 0750
    // leaves 0050 and is refused, even when the folder belongs to this user.
    if (info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        *error = QStringLiteral("folder is not private to this user (0700): ") + folder;
        return false;
    }
    return true;
}

} // namespace

// Returns null both when the variable is unset or empty and when listening fails; only the failure
// is logged as an error. A hook that is returned belongs to the parent.
AutomationHook *AutomationHook::startFromEnvironment(QObject *parent, std::function<QString()> currentRoute)
{
    const QString path = qEnvironmentVariable(socketVariable);
    if (path.isEmpty())
        return nullptr;
    auto *hook = new AutomationHook(std::move(currentRoute), parent);
    QString error;
    if (!hook->listen(path, &error)) {
        appLog().error(QStringLiteral("AutomationHook: cannot listen: ") + error);
        // Deleted here, or the useless hook would stay with its parent until the parent is
        // destroyed.
        delete hook;
        return nullptr;
    }
    appLog().info(QStringLiteral("AutomationHook: listening on ") + path);
    return hook;
}

AutomationHook::AutomationHook(std::function<QString()> currentRoute, QObject *parent)
    : QObject(parent)
    , m_currentRoute(std::move(currentRoute))
{
    connect(&m_server, &QLocalServer::newConnection, this, &AutomationHook::onNewConnection);
}

bool AutomationHook::listen(const QString &path, QString *error)
{
    QString reason;
    if (!privateFolder(path, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // A process that crashed leaves its socket file behind, and listen() would then fail because
    // the address is in use.
    QLocalServer::removeServer(path);
    // Has to be set before listen(), as it decides the access rights the socket is created with.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    return true;
}

void AutomationHook::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // Frees the socket when its client leaves; otherwise it would stay with the server until
        // the server is destroyed.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void AutomationHook::onReadyRead(QLocalSocket *socket)
{
    // One readyRead may bring several lines or only part of one. Complete lines are answered in
    // order, and an unfinished rest stays buffered for the next signal.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxLineBytes).trimmed();
        // Blank lines get no reply, so a client must not wait for one.
        if (line.isEmpty())
            continue;
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        QJsonObject reply;
        if (!doc.isObject()) {
            appLog().warning(QStringLiteral("AutomationHook: dropped a request that is no JSON object"));
            reply = failure(QStringLiteral("request must be one JSON object per line"));
        } else {
            reply = handle(doc.object());
            // The id is returned unchanged, whatever its JSON type, so a client can match replies
            // to requests. An error reply from handle() carries it too, but a line that is no JSON
            // object does not.
            if (doc.object().contains(QLatin1String("id")))
                reply.insert(QStringLiteral("id"), doc.object().value(QLatin1String("id")));
        }
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    }
    // After the loop only an unfinished line is left. At exactly 65536 bytes it may still grow;
    // one byte more ends the connection.
    if (socket->bytesAvailable() > maxLineBytes) {
        appLog().warning(QStringLiteral("AutomationHook: dropped a connection whose line is too long"));
        socket->abort();
    }
}

QWidget *AutomationHook::findWidget(const QString &name, const QString &label) const
{
    // Pages that are built anew may leave a hidden twin behind: the visible one wins.
    QWidget *hidden = nullptr;
    for (QWidget *widget : QApplication::allWidgets()) {
        // The label counts only when the name is empty; given both, the name alone decides.
        if (!name.isEmpty() ? widget->objectName() != name : widget->accessibleName() != label)
            continue;
        if (widget->isVisible())
            return widget;
        if (!hidden)
            hidden = widget;
    }
    // The first hidden match, or null when nothing matched.
    return hidden;
}

// Commands that need no widget are answered first. The rest pass the same checks in turn: known
// command, valid label, name or label given, widget found. Every failure comes back as an object
// with "ok" false and an error text.
QJsonObject AutomationHook::handle(const QJsonObject &request)
{
    const QString command = request.value(QLatin1String("cmd")).toString();
    const QString name = request.value(QLatin1String("name")).toString();
    const QJsonObject ok{{QStringLiteral("ok"), true}};

    if (command == u"list") {
        // Hidden widgets are left out unless the request sets this to false; a missing or
        // non-boolean value counts as true.
        const bool visibleOnly = request.value(QLatin1String("visibleOnly")).toBool(true);
        QJsonArray widgets;
        for (const QWidget *widget : QApplication::allWidgets()) {
            // Widgets without an object name are not listed, though they can still be reached by
            // their label.
            if (widget->objectName().isEmpty() || (visibleOnly && !widget->isVisible()))
                continue;
            widgets.append(describe(widget));
        }
        QJsonObject reply = ok;
        reply.insert(QStringLiteral("widgets"), widgets);
        return reply;
    }
    if (command == u"route") {
        QJsonObject reply = ok;
        // Without a route callback the reply still succeeds, with an empty route.
        reply.insert(QStringLiteral("route"), m_currentRoute ? m_currentRoute() : QString());
        return reply;
    }
    if (command == u"chooseFile")
        return chooseFile(request.value(QLatin1String("path")));
    if (command == u"quit") {
        // exit, not quit: the window refuses the close that quit asks for.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return ok;
    }
    if (command != u"type" && command != u"click" && command != u"read")
        return failure(QStringLiteral("unknown command: ") + command);
    // A widget by its object name, or by its accessible name (what a screen reader says).
    const QJsonValue labelValue = request.value(QLatin1String("label"));
    // A missing label is fine, but one that is present must be usable: a request with a valid name
    // and an empty label is refused too.
    if (!labelValue.isUndefined() && (!labelValue.isString() || labelValue.toString().isEmpty()))
        return failure(QStringLiteral("label must be a non-empty string"));
    const QString label = labelValue.toString();
    if (name.isEmpty() && label.isEmpty())
        return failure(QStringLiteral("name or label expected"));
    QWidget *widget = findWidget(name, label);
    if (!widget)
        return failure(QStringLiteral("no widget named ") + (name.isEmpty() ? label : name));

    // Reading comes before the visibility check, so hidden and disabled widgets can be read but
    // not typed into or clicked.
    if (command == u"read") {
        QJsonObject reply = describe(widget);
        reply.insert(QStringLiteral("ok"), true);
        return reply;
    }
    if (!widget->isVisible() || !widget->isEnabled())
        return failure(QStringLiteral("widget is hidden or disabled: ") + (name.isEmpty() ? label : name));
    if (command == u"type") {
        const QJsonValue text = request.value(QLatin1String("text"));
        if (!text.isString())
            return failure(QStringLiteral("text expected"));
        // Replaces the old text unless the request sets "replace" to false.
        typeInto(widget, text.toString(), request.value(QLatin1String("replace")).toBool(true));
        return ok;
    }
    clickOn(widget);
    return ok;
}

QJsonObject AutomationHook::chooseFile(const QJsonValue &pathValue)
{
    // Checked here: the dialog warns about a missing file in a message box of its own.
    if (!pathValue.isString() || pathValue.toString().isEmpty())
        return failure(QStringLiteral("path must be a non-empty string"));
    // An absolute path is required, so the result does not depend on the working directory.
    const QFileInfo file(pathValue.toString());
    if (!file.isAbsolute() || !file.isFile() || !file.isReadable())
        return failure(QStringLiteral("path must name a readable file by its absolute path"));
    // Acts on the first visible file dialog it meets and returns from inside the loop; the error
    // at the end means that none was open.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        // The dialog leaves its name field alone while that has the focus, as it has once shown.
        if (QWidget *focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(file.absoluteFilePath());
        // Through QDialog, where accept is public; the file dialog still checks the file.
        // The one who opened it may delete it as soon as it finishes.
        const QPointer<QFileDialog> alive(dialog);
        static_cast<QDialog *>(dialog)->accept();
        // A dialog already deleted counts as success. One that still exists must be closed with
        // Accepted: if it is still open or was rejected, the file was not taken.
        if (alive && (alive->isVisible() || alive->result() != QDialog::Accepted))
            return failure(QStringLiteral("the file dialog did not take the file"));
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    return failure(QStringLiteral("no file dialog is open"));
}
