/*
 * Lets another process drive the running Qt widgets over a local socket, with one JSON object per
 * line each way. startFromEnvironment makes the hook only when an environment variable gives a
 * socket path, and listen refuses a path in a folder open to others or one still in use. Each line
 * passes from onReadyRead to handle, which answers a few commands itself and finds the rest in a
 * table of member functions. These resolve their widget through widgetOf and the helpers built on
 * it, and turn an error text into a reply with ok false. The effects of quit, go and close are
 * queued, so the reply is written first.
 */
#include "testing/automation/automation_hook.h"

#include "testing/automation/automation_input.h"
#include "testing/automation/automation_room.h"
#include "testing/automation/automation_rows.h"
#include "components/forms/form_text_input.h"
#include "platform/app_log.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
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

// Bounds both a single readLine call and the unfinished data a connection may pile up before it is
// dropped.
constexpr qint64 maxLineBytes = 64 * 1024;

// The shape of a refusal. The request's id is not set here; onReadyRead adds it to whatever reply
// comes back.
QJsonObject failure(const QString &error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// A password field, also while its text is shown: its text never leaves the process.
bool isPasswordField(const QWidget *widget)
{
    const auto *edit = qobject_cast<const QLineEdit *>(widget);
    if (!edit)
        return false;
    // Any mode but Normal counts, so NoEcho and PasswordEchoOnEdit are covered as well as
    // Password.
    if (edit->echoMode() != QLineEdit::Normal)
        return true;
    // While a password is shown its echo mode is Normal, so the nearest FormTextInput around the
    // editor decides.
    for (const QWidget *parent = edit->parentWidget(); parent; parent = parent->parentWidget()) {
        if (const auto *input = qobject_cast<const FormTextInput *>(parent))
            return input->isPassword();
    }
    return false;
}

// The password test must stay first: QLineEdit::text() gives the real text whatever the echo mode,
// so the next branch would hand it out. An empty result can thus mean an empty field or a withheld
// one; the password key that describe adds tells them apart.
QString widgetText(const QWidget *widget)
{
    if (isPasswordField(widget))
        return {};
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
    // A valid text property answers even when it is empty; the accessible name stands in only when
    // there is no such property.
    return text.isValid() ? text.toString() : widget->accessibleName();
}

// The snapshot that list, read and focus share. It carries no ok key: read and focus add theirs
// afterwards, while list nests these objects in an array. The checked key appears only for a
// checkable button, so its absence is different from false.
QJsonObject describe(const QWidget *widget)
{
    QJsonObject described{{QStringLiteral("name"), widget->objectName()},
                          {QStringLiteral("label"), widget->accessibleName()},
                          {QStringLiteral("description"), widget->accessibleDescription()},
                          {QStringLiteral("type"), QString::fromLatin1(widget->metaObject()->className())},
                          {QStringLiteral("text"), widgetText(widget)},
                          {QStringLiteral("visible"), widget->isVisible()},
                          {QStringLiteral("enabled"), widget->isEnabled()},
                          {QStringLiteral("password"), isPasswordField(widget)}};
    // A switch or check box says whether it is on.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && button->isCheckable())
        described.insert(QStringLiteral("checked"), button->isChecked());
    return described;
}

// Typed as a user would: key events into the widget, so edit signals and validation run.
void typeInto(QWidget *widget, const QString &text, bool replace)
{
    // QLineEdit selects its whole text when focus comes by Tab, Backtab or a shortcut.
    // OtherFocusReason is none of these, so with replace off the typed text is added instead of
    // overwriting what is there.
    widget->setFocus(Qt::OtherFocusReason);
    // Nothing is deleted separately: with the old text selected, the first typed character takes
    // its place.
    if (replace) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->selectAll();
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            rich->selectAll();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            plain->selectAll();
    }
    // Each UTF-16 unit gets its own press and release, so "ab" makes four events. The key code is
    // 0 because the editors take the character from the event's text.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// A button goes through its own click(), which does nothing while it is disabled and emits
// pressed, released and clicked. Any other widget gets a left press and release at its centre.
void clickOn(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    // QRectF keeps halves: a widget 25 wide and 10 high is hit at (12.5, 5).
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The button that caused the event is still the left one, but none is held any more; the press
    // above names it in both places. Handlers may test either value.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Judges the folder and not the socket, which does not exist yet on a first start. The owner must
// be this user and no group or other bit may be set: mode 0750 masked with 0077 leaves 0050 and is
// refused, while 0700 leaves 0 and passes.
bool privateFolder(const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("no folder ") + folder;
        return false;
    }
    if (info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        *error = QStringLiteral("folder is not private to this user (0700): ") + folder;
        return false;
    }
    return true;
}

// The path is free, or holds a socket nobody listens on any more (left by a killed start), which
// goes. A running instance's socket stays: a second start naming it runs without a hook.
bool freeToListen(const QString &path, QString *error)
{
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link at the path is not followed but refused
    // below as no socket.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return true;
    if (!S_ISSOCK(info.st_mode)) {
        *error = QStringLiteral("not a socket, left alone: ") + path;
        return false;
    }
    // A live socket and a leftover one look alike on disk, so only a connection attempt tells them
    // apart. The wait blocks the caller for at most one second.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000)) {
        probe.abort();
        *error = QStringLiteral("another instance listens on ") + path;
        return false;
    }
    // Reached only for a socket that took no connection. Its file has to go, since listening on a
    // path that already exists fails on Unix.
    QLocalServer::removeServer(path);
    return true;
}

} // namespace

// Returns null both when the variable is unset or empty and when listening fails, so a caller must
// cope with having no hook; only the failure is logged. A hook that does listen is owned by
// parent.
AutomationHook *AutomationHook::startFromEnvironment(QObject *parent, std::function<QString()> currentRoute)
{
    const QString path = qEnvironmentVariable(socketVariable);
    if (path.isEmpty())
        return nullptr;
    auto *hook = new AutomationHook(std::move(currentRoute), parent);
    QString error;
    if (!hook->listen(path, &error)) {
        appLog().error(QStringLiteral("AutomationHook: cannot listen: ") + error);
        // Left alone, the parent would keep a hook that listens to nothing until its own end.
        delete hook;
        return nullptr;
    }
    appLog().info(QStringLiteral("AutomationHook: listening on ") + path);
    return hook;
}

// The table leads from a command's name to the member that takes the request and returns the
// reply. list, route, chooseFile and quit have no row, because handle answers them before it looks
// here. A new command needs a row and a method of the same signature.
AutomationHook::AutomationHook(std::function<QString()> currentRoute, QObject *parent)
    : QObject(parent)
    , m_currentRoute(std::move(currentRoute))
    , m_commands{{QStringLiteral("read"), &AutomationHook::read},
                 {QStringLiteral("type"), &AutomationHook::type},
                 {QStringLiteral("click"), &AutomationHook::click},
                 {QStringLiteral("hover"), &AutomationHook::hover},
                 {QStringLiteral("wheel"), &AutomationHook::wheel},
                 {QStringLiteral("drag"), &AutomationHook::drag},
                 {QStringLiteral("key"), &AutomationHook::pressKey},
                 {QStringLiteral("focus"), &AutomationHook::focus},
                 {QStringLiteral("rows"), &AutomationHook::rows},
                 {QStringLiteral("activateRow"), &AutomationHook::activateRow},
                 {QStringLiteral("window"), &AutomationHook::window},
                 {QStringLiteral("close"), &AutomationHook::closeWindow},
                 {QStringLiteral("go"), &AutomationHook::go},
                 {QStringLiteral("clipboard"), &AutomationHook::clipboard},
                 {QStringLiteral("room"), &AutomationHook::room}}
{
    // Connected before listen opens the socket, so no client can arrive unnoticed.
    connect(&m_server, &QLocalServer::newConnection, this, &AutomationHook::onNewConnection);
}

// The folder is checked first because freeToListen may remove a file, which should happen only in
// a folder already found private. The reason is collected in a local string since error may be
// null here, while both helpers write through their pointer without a test.
bool AutomationHook::listen(const QString &path, QString *error)
{
    QString reason;
    if (!privateFolder(path, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    if (!freeToListen(path, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // Has to come before listen, which applies the option when it creates the socket.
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
    // One signal may stand for several waiting clients, so the queue is emptied until it gives
    // null.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // The server owns its sockets and would keep a closed one until its own end. deleteLater
        // lets the signal's other handlers finish first.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // This connection ends with the socket that sends the signal, so the captured pointer is
        // not used after the socket is gone.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

// One signal may bring part of a line or several lines. Whole lines are answered in the order they
// came; a rest without its newline stays in the socket's buffer until more arrives.
void AutomationHook::onReadyRead(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxLineBytes).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        QJsonObject reply;
        // False for text that does not parse and also for valid JSON of another kind, such as an
        // array, so one test covers both.
        if (!doc.isObject()) {
            appLog().warning(QStringLiteral("AutomationHook: dropped a request that is no JSON object"));
            reply = failure(QStringLiteral("request must be one JSON object per line"));
        } else {
            reply = handle(doc.object());
            // The id goes back as it came, of whatever JSON type, so a client can match replies to
            // requests. A request without one gets a reply without one.
            if (doc.object().contains(QLatin1String("id")))
                reply.insert(QStringLiteral("id"), doc.object().value(QLatin1String("id")));
        }
        // Compact JSON holds no raw newline, since those inside strings are escaped, so one reply
        // is exactly one line.
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    }
    // Whatever is left after the loop has no newline yet, and a line that never ends would grow
    // the buffer without limit. With 65536 bytes waiting the connection stays; with 65537 it is
    // cut.
    if (socket->bytesAvailable() > maxLineBytes) {
        appLog().warning(QStringLiteral("AutomationHook: dropped a connection whose line is too long"));
        socket->abort();
    }
}

// A non-empty name decides alone and the label is then ignored. The first visible match ends the
// search, and null means that not even a hidden one exists. QApplication::allWidgets promises no
// order, so a name that several visible widgets share may give any of them; "within" narrows that
// down.
QWidget *AutomationHook::findWidget(const QString &name, const QString &label) const
{
    // Pages that are built anew may leave a hidden twin behind: the visible one wins.
    QWidget *hidden = nullptr;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!name.isEmpty() ? widget->objectName() != name : widget->accessibleName() != label)
            continue;
        if (widget->isVisible())
            return widget;
        if (!hidden)
            hidden = widget;
    }
    return hidden;
}

// A widget by its object name ("name"), or by its accessible name ("label", what a screen reader says).
QWidget *AutomationHook::widgetOf(const QJsonObject &request, QString *error) const
{
    // An absent key is fine at this point, but a wrong type or an empty text is refused by name.
    // Otherwise toString() would turn a number into an empty string, and the request would look as
    // if the key had not been given.
    const QJsonValue nameValue = request.value(QLatin1String("name"));
    const QJsonValue labelValue = request.value(QLatin1String("label"));
    if (!nameValue.isUndefined() && (!nameValue.isString() || nameValue.toString().isEmpty())) {
        *error = QStringLiteral("name must be a non-empty string");
        return nullptr;
    }
    if (!labelValue.isUndefined() && (!labelValue.isString() || labelValue.toString().isEmpty())) {
        *error = QStringLiteral("label must be a non-empty string");
        return nullptr;
    }
    const QString name = nameValue.toString();
    const QString label = labelValue.toString();
    if (name.isEmpty() && label.isEmpty()) {
        *error = QStringLiteral("name or label expected");
        return nullptr;
    }
    // "within": the label of a widget that holds it (one tile among many of the same make).
    const QJsonValue withinValue = request.value(QLatin1String("within"));
    if (!withinValue.isUndefined()) {
        // The search inside the holder goes by object name, so a label cannot replace the name
        // here.
        if (!withinValue.isString() || withinValue.toString().isEmpty() || name.isEmpty()) {
            *error = QStringLiteral("within must be a non-empty string, with a name");
            return nullptr;
        }
        // Null when no widget bears that label; this ends in the same error as a holder without
        // the named child.
        QWidget *holder = findWidget({}, withinValue.toString());
        QWidget *inside = nullptr;
        if (holder) {
            for (QWidget *child : holder->findChildren<QWidget *>(name)) {
                // The first child is taken, and a visible one may replace a hidden one but not the
                // reverse. With A hidden and B and C visible, the result is B.
                if (!inside || (child->isVisible() && !inside->isVisible()))
                    inside = child;
            }
        }
        if (!inside)
            *error = QStringLiteral("no widget named ") + name + QStringLiteral(" within ") + withinValue.toString();
        return inside;
    }
    QWidget *widget = findWidget(name, label);
    if (!widget)
        *error = QStringLiteral("no widget named ") + (name.isEmpty() ? label : name);
    return widget;
}

// For commands that act as a user would. Both tests take in the ancestors, so a widget on a hidden
// page or in a disabled group is refused too. Commands that only look, such as read and window,
// call widgetOf instead.
QWidget *AutomationHook::usableWidgetOf(const QJsonObject &request, QString *error) const
{
    QWidget *widget = widgetOf(request, error);
    if (widget && (!widget->isVisible() || !widget->isEnabled())) {
        *error = QStringLiteral("widget is hidden or disabled: ") + widget->objectName() + widget->accessibleName();
        return nullptr;
    }
    return widget;
}

// Where a mouse command aims: a widget, a row of an item view ("row"), or a point in it ("at").
std::optional<automation::Target> AutomationHook::targetOf(const QJsonObject &request, QString *error) const
{
    QWidget *widget = usableWidgetOf(request, error);
    if (!widget)
        return std::nullopt;
    const QJsonValue row = request.value(QLatin1String("row"));
    const QJsonValue at = request.value(QLatin1String("at"));
    if (!row.isUndefined()) {
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        if (!view) {
            *error = QStringLiteral("row given, but the widget is no item view");
            return std::nullopt;
        }
        if (!at.isUndefined()) {
            *error = QStringLiteral("row and at exclude each other");
            return std::nullopt;
        }
        const QModelIndex index = automation::findRow(view, row, error);
        if (!index.isValid())
            return std::nullopt;
        // Must precede visualRect, which gives the row's place at the current scroll position.
        view->scrollTo(index);
        // Cut to the part that shows, so that the centre can be hit. In a viewport 100 high, a row
        // from y 90 to 119 has its centre at 104, below the edge; cut to 90 to 99, it is aimed at
        // 94.
        const QRect rect = view->visualRect(index).intersected(view->viewport()->rect());
        if (rect.isEmpty()) {
            *error = QStringLiteral("the row cannot be shown");
            return std::nullopt;
        }
        // Item views take their mouse events on the viewport, and visualRect counts from the
        // viewport's corner, so the view itself would be the wrong receiver.
        return automation::Target{view->viewport(), rect.center()};
    }
    const std::optional<QPoint> point = automation::parsePoint(at, widget, error);
    if (!point)
        return std::nullopt;
    return automation::Target{widget, *point};
}

QJsonObject AutomationHook::handle(const QJsonObject &request)
{
    // A cmd that is missing or no text becomes an empty string, which has no row in the table and
    // ends as an unknown command.
    const QString command = request.value(QLatin1String("cmd")).toString();
    const QJsonObject ok{{QStringLiteral("ok"), true}};

    if (command == u"list") {
        // Anything but a boolean counts as true. Widgets without an object name are left out
        // either way, even if they have a label that a command could use.
        const bool visibleOnly = request.value(QLatin1String("visibleOnly")).toBool(true);
        QJsonArray widgets;
        for (const QWidget *widget : QApplication::allWidgets()) {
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
        // An empty std::function throws when called, so a hook without a route source answers with
        // an empty route.
        reply.insert(QStringLiteral("route"), m_currentRoute ? m_currentRoute() : QString());
        return reply;
    }
    if (command == u"chooseFile")
        return chooseFile(request.value(QLatin1String("path")));
    // The exit waits for a later turn of the event loop, which gives onReadyRead time to write the
    // reply.
    if (command == u"quit") {
        // exit, not quit: the window refuses the close that quit asks for.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return ok;
    }
    const auto handler = m_commands.constFind(command);
    if (handler == m_commands.cend())
        return failure(QStringLiteral("unknown command: ") + command);
    // The table holds pointers to members, so the call needs this as its object.
    return (this->*(*handler))(request);
}

// Hidden and disabled widgets can be read as well; the visible and enabled keys in the reply show
// their state.
QJsonObject AutomationHook::read(const QJsonObject &request)
{
    QString error;
    QWidget *widget = widgetOf(request, &error);
    if (!widget)
        return failure(error);
    QJsonObject reply = describe(widget);
    reply.insert(QStringLiteral("ok"), true);
    return reply;
}

// Into the named widget (its text replaced unless "replace" is false), else where the keyboard
// is (added to what is there unless "replace" is true), as a user types after tabbing to a field.
QJsonObject AutomationHook::type(const QJsonObject &request)
{
    QString error;
    // Tests that a key is there, not that it is valid. A malformed name still counts as named and
    // is reported by widgetOf, where otherwise the text would land in whatever has the focus.
    const bool named = request.contains(QLatin1String("name")) || request.contains(QLatin1String("label"));
    QWidget *widget = named ? usableWidgetOf(request, &error) : QApplication::focusWidget();
    if (!widget)
        return failure(named ? error : QStringLiteral("no widget has the keyboard; name one"));
    const QJsonValue text = request.value(QLatin1String("text"));
    if (!text.isString())
        return failure(QStringLiteral("text expected"));
    // named is also the default for replace: true for a named widget, false for the focused one. A
    // replace that is no boolean falls back to the same default.
    typeInto(widget, text.toString(), request.value(QLatin1String("replace")).toBool(named));
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject AutomationHook::click(const QJsonObject &request)
{
    QString error;
    const std::optional<Qt::MouseButton> button
        = automation::parseButton(request.value(QLatin1String("button")), &error);
    if (!button)
        return failure(error);
    const QJsonValue doubleValue = request.value(QLatin1String("double"));
    // Without this a value such as 1 would read as false and quietly become a single click.
    if (!doubleValue.isUndefined() && !doubleValue.isBool())
        return failure(QStringLiteral("double must be true or false"));
    const std::optional<automation::Target> target = targetOf(request, &error);
    if (!target)
        return failure(error);
    // A bare left click goes to clickOn, so that a button gets its own click(). Another mouse
    // button, a double click, a row or a point is sent to the target's position instead, even when
    // that point is the centre.
    const bool plain = *button == Qt::LeftButton && !doubleValue.toBool() && !request.contains(QLatin1String("row"))
        && !request.contains(QLatin1String("at"));
    if (plain)
        clickOn(target->widget);
    else
        automation::click(*target, *button, doubleValue.toBool());
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject AutomationHook::hover(const QJsonObject &request)
{
    QString error;
    const std::optional<automation::Target> target = targetOf(request, &error);
    if (!target)
        return failure(error);
    automation::hover(*target);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject AutomationHook::wheel(const QJsonObject &request)
{
    // An absent value succeeds and leaves the caller's 0. Otherwise 3 passes, 2.5 fails because
    // int(2.5) is 2, and a text fails at isDouble. The range is tested before the cast, since
    // converting a double too large for int is undefined.
    const auto notches = [](const QJsonValue &value, int *out) {
        if (value.isUndefined())
            return true;
        const double number = value.toDouble(0.5);
        if (!value.isDouble() || qAbs(number) > 100 || number != double(int(number)))
            return false;
        *out = int(number);
        return true;
    };
    int dx = 0;
    int dy = 0;
    if (!notches(request.value(QLatin1String("dx")), &dx) || !notches(request.value(QLatin1String("dy")), &dy)
        || (dx == 0 && dy == 0))
        return failure(QStringLiteral("dy or dx expected: whole notches from -100 to 100, not both 0"));
    QString error;
    const std::optional<automation::Target> target = targetOf(request, &error);
    if (!target)
        return failure(error);
    automation::wheel(*target, dx, dy);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject AutomationHook::drag(const QJsonObject &request)
{
    QString error;
    const QJsonValue toValue = request.value(QLatin1String("to"));
    if (!toValue.isObject())
        return failure(QStringLiteral("to expected: {\"name\" or \"label\", \"at\"?, \"row\"?}"));
    const QJsonValue stepsValue = request.value(QLatin1String("steps"));
    // Absent means 10 steps, while a value that is no number reads as 0 and falls out of the
    // range. The range is again tested before the cast; 10.5 then fails, as int gives 10.
    const double stepsNumber = stepsValue.isUndefined() ? 10 : stepsValue.toDouble(0);
    if (!(stepsNumber >= 1 && stepsNumber <= 100) || stepsNumber != double(int(stepsNumber)))
        return failure(QStringLiteral("steps must be a whole number from 1 to 100"));
    const int steps = int(stepsNumber);
    const std::optional<automation::Target> from = targetOf(request, &error);
    if (!from)
        return failure(error);
    // The far end takes the same keys as the request itself, since targetOf reads both. The prefix
    // below tells the client which end was refused.
    const std::optional<automation::Target> to = targetOf(toValue.toObject(), &error);
    if (!to)
        return failure(QStringLiteral("to: ") + error);
    // window() climbs to the top-level widget, so two widgets deep inside one window pass, while
    // one in a dialog and one in the main window do not.
    if (from->widget->window() != to->widget->window())
        return failure(QStringLiteral("a drag stays within one window"));
    automation::drag(*from, *to, steps);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject AutomationHook::pressKey(const QJsonObject &request)
{
    QString error;
    const std::optional<automation::KeyPress> key = automation::parseKey(request.value(QLatin1String("key")), &error);
    if (!key)
        return failure(error);
    // At the named widget, else where the keyboard is.
    QWidget *target = nullptr;
    if (request.contains(QLatin1String("name")) || request.contains(QLatin1String("label"))) {
        target = usableWidgetOf(request, &error);
        if (!target)
            return failure(error);
    } else {
        // Unlike type, this also takes the active window, so a key can be sent while no widget has
        // the focus.
        target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (!target)
            return failure(QStringLiteral("no widget has the keyboard; name one"));
    }
    automation::pressKey(target, *key);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

// On null the error text is already set, by widgetOf or below. Hidden and disabled views come
// through: rows lists them, and activateRow tests for them itself.
QAbstractItemView *AutomationHook::itemViewOf(const QJsonObject &request, QString *error) const
{
    QWidget *widget = widgetOf(request, error);
    if (!widget)
        return nullptr;
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    if (!view)
        *error = QStringLiteral("the widget is no item view: ") + widget->objectName();
    return view;
}

// The control that has the keyboard, as a screen reader meets it: the focused widget, and inside
// it the focused part its accessible interface names (a list's row, a button inside the row),
// with that part's role, name and place on the screen; "within" names the widget, or the nearest
// named widget around it (a field's inner editor has no name of its own).
QJsonObject AutomationHook::focus(const QJsonObject &)
{
    QWidget *focused = QApplication::focusWidget();
    // Having no focus is an answer and not a failure, so ok stays true and the other keys are
    // absent.
    if (!focused)
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("focused"), false}};
    QJsonObject reply = describe(focused);
    const QWidget *named = focused;
    // Starts with the focused widget itself. If no ancestor has an object name either, the loop
    // ends on null and "within" is empty.
    while (named && named->objectName().isEmpty())
        named = named->parentWidget();
    reply.insert(QStringLiteral("within"), named ? named->objectName() : QString());
    QAccessibleInterface *part = QAccessible::queryAccessibleInterface(focused);
    // Goes one level deeper at each turn, until a part names no focused child or names itself. The
    // limit of eight steps ends the walk even if interfaces name each other in a circle.
    for (int depth = 0; part && depth < 8; ++depth) {
        QAccessibleInterface *inner = part->focusChild();
        if (!inner || inner == part)
            break;
        part = inner;
    }
    if (part) {
        const QRect at = part->rect();
        reply.insert(QStringLiteral("accessibleName"), part->text(QAccessible::Name));
        // Sent as the number of the QAccessible::Role; a push button, for example, is 43.
        reply.insert(QStringLiteral("role"), int(part->role()));
        reply.insert(QStringLiteral("rect"),
                     QJsonObject{{QStringLiteral("x"), at.x()},
                                 {QStringLiteral("y"), at.y()},
                                 {QStringLiteral("width"), at.width()},
                                 {QStringLiteral("height"), at.height()}});
    }
    reply.insert(QStringLiteral("ok"), true);
    reply.insert(QStringLiteral("focused"), true);
    return reply;
}

QJsonObject AutomationHook::rows(const QJsonObject &request)
{
    QString error;
    const QAbstractItemView *view = itemViewOf(request, &error);
    if (!view)
        return failure(error);
    // The whole request is passed on, so that listRows can read keys of its own from it.
    std::optional<QJsonObject> reply = automation::listRows(view, request, &error);
    if (!reply)
        return failure(error);
    reply->insert(QStringLiteral("ok"), true);
    return *reply;
}

// As a user opens a row: it becomes the current one, and Enter opens it.
QJsonObject AutomationHook::activateRow(const QJsonObject &request)
{
    QString error;
    QAbstractItemView *view = itemViewOf(request, &error);
    if (!view)
        return failure(error);
    // itemViewOf lets such views through, but a user could not open a row in them.
    if (!view->isVisible() || !view->isEnabled())
        return failure(QStringLiteral("widget is hidden or disabled: ") + view->objectName());
    if (!request.contains(QLatin1String("row")))
        return failure(QStringLiteral("row expected: a row's index or its text"));
    const QModelIndex index = automation::findRow(view, request.value(QLatin1String("row")), &error);
    if (!index.isValid())
        return failure(error);
    view->scrollTo(index);
    // Enter acts on the current row, so this has to come before the key.
    view->setCurrentIndex(index);
    automation::pressKey(view, automation::KeyPress{Qt::Key_Return, {}, QStringLiteral("\r")});
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("text"), automation::rowText(index)}};
}

// The state of a widget's window ("window"), or a close as its title bar's button asks for ("close").
QJsonObject AutomationHook::window(const QJsonObject &request)
{
    QString error;
    QWidget *widget = widgetOf(request, &error);
    if (!widget)
        return failure(error);
    // Any widget inside a window can stand for it, even a hidden one.
    QWidget *top = widget->window();
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("name"), top->objectName()},
                       {QStringLiteral("visible"), top->isVisible()},
                       {QStringLiteral("minimized"), top->isMinimized()},
                       {QStringLiteral("active"), top->isActiveWindow()}};
}

// Only the leading slash is checked here. The location is copied into the queued call because the
// request no longer exists when it runs, and with the hook as context the call is dropped if the
// hook is destroyed first. Neither the constructor nor startFromEnvironment sets m_navigate; while
// it is empty, the command is refused.
QJsonObject AutomationHook::go(const QJsonObject &request)
{
    const QJsonValue location = request.value(QLatin1String("location"));
    if (!location.isString() || !location.toString().startsWith(u'/'))
        return failure(QStringLiteral("go needs a location, a text starting with /"));
    if (!m_navigate)
        return failure(QStringLiteral("no navigator"));
    // After the reply, as a click's effects come.
    QMetaObject::invokeMethod(
        this, [this, where = location.toString()] { m_navigate(where); }, Qt::QueuedConnection);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

// What a paste would give: a copy button's effect, where the offscreen platform's clipboard lives
// in the process.
QJsonObject AutomationHook::clipboard(const QJsonObject &)
{
    // Also empty when the clipboard holds something other than text, such as an image.
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("text"), QGuiApplication::clipboard()->text()}};
}

// Nothing is checked or added here: the ok key, too, has to come from scriptRoom.
QJsonObject AutomationHook::room(const QJsonObject &request)
{
    return automation::scriptRoom(request);
}

QJsonObject AutomationHook::closeWindow(const QJsonObject &request)
{
    QString error;
    QWidget *widget = widgetOf(request, &error);
    if (!widget)
        return failure(error);
    // Turns null if the window is destroyed before the queued call runs. ok in the reply means
    // that the close was asked for, not that it happened, as a window can refuse it in its
    // closeEvent.
    const QPointer<QWidget> top(widget->window());
    QMetaObject::invokeMethod(
        qApp,
        [top] {
            if (top)
                top->close();
        },
        Qt::QueuedConnection);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

// Answers a file dialog that is already open, so it has to follow whatever opens one. The first
// visible dialog found is the one used, and the reply waits for its verdict.
QJsonObject AutomationHook::chooseFile(const QJsonValue &pathValue)
{
    // Checked here: the dialog warns about a missing file in a message box of its own.
    if (!pathValue.isString() || pathValue.toString().isEmpty())
        return failure(QStringLiteral("path must be a non-empty string"));
    const QFileInfo file(pathValue.toString());
    // isFile is false for a missing path and for a folder, so both are refused here.
    if (!file.isAbsolute() || !file.isFile() || !file.isReadable())
        return failure(QStringLiteral("path must name a readable file by its absolute path"));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        // The dialog leaves its name field alone while that has the focus, as it has once shown.
        if (QWidget *focused = dialog->focusWidget())
            focused->clearFocus();
        // Must come before accept, which works from the name the dialog then holds.
        dialog->selectFile(file.absoluteFilePath());
        // Through QDialog, where accept is public; the file dialog still checks the file.
        // The one who opened it may delete it as soon as it finishes.
        const QPointer<QFileDialog> alive(dialog);
        static_cast<QDialog *>(dialog)->accept();
        // A dialog that is gone counts as success, since its opener may delete it once it
        // finishes. One that still exists must be closed with the result Accepted; if it is still
        // visible, it turned the file down.
        if (alive && (alive->isVisible() || alive->result() != QDialog::Accepted))
            return failure(QStringLiteral("the file dialog did not take the file"));
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    return failure(QStringLiteral("no file dialog is open"));
}
