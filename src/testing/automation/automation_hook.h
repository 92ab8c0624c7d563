#pragma once

#include <QHash>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace automation {
struct Target;
}
class QAbstractItemView;

class QLocalSocket;
class QWidget;

// A test-only remote control of the running app: a local socket, reachable by the same user
// only, that lists widgets by object name (or finds them by accessible name), types into them
// or where the keyboard is, clicks them (any button, at a point, on a row), presses keys with modifiers, tells which
// control has the keyboard (as a screen reader names it, with its place), hovers, scrolls
// the wheel, drags, reads and opens the rows of item views, reads them (never a password
// field's text), answers an open file dialog with a file, tells the current route, the
// window's state and the clipboard's text (a shared link), closes the window as its title bar
// would, and quits. It is compiled only into
// builds made for the tests (TERVALIN_AUTOMATION_HOOK), and exists only when the environment
// names its socket path. One JSON object per line each way.
class AutomationHook : public QObject
{
    Q_OBJECT

public:
    static constexpr auto socketVariable = "TERVALIN_AUTOMATION_SOCKET";

    // Listens when the environment variable names a path; otherwise does nothing and returns null.
    static AutomationHook *startFromEnvironment(QObject *parent, std::function<QString()> currentRoute = {});
    // Where "go" {"location"} leads: a page that no screen links to is opened through it.
    void setNavigator(std::function<void(const QString &location)> navigate) { m_navigate = std::move(navigate); }

    AutomationHook(std::function<QString()> currentRoute, QObject *parent = nullptr);

    // The path's folder must exist, belong to this user and be closed to everyone else (0700).
    // A socket that another instance listens on is left to it, and this one does not listen.
    bool listen(const QString &path, QString *error = nullptr);

    // One request, answered without touching the socket (the unit under test).
    QJsonObject handle(const QJsonObject &request);

private:
    using Command = QJsonObject (AutomationHook::*)(const QJsonObject &);

    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    QWidget *findWidget(const QString &name, const QString &label) const;
    QWidget *widgetOf(const QJsonObject &request, QString *error) const;
    QWidget *usableWidgetOf(const QJsonObject &request, QString *error) const;
    QAbstractItemView *itemViewOf(const QJsonObject &request, QString *error) const;
    std::optional<automation::Target> targetOf(const QJsonObject &request, QString *error) const;
    QJsonObject chooseFile(const QJsonValue &path);
    QJsonObject read(const QJsonObject &request);
    QJsonObject type(const QJsonObject &request);
    QJsonObject click(const QJsonObject &request);
    QJsonObject hover(const QJsonObject &request);
    QJsonObject wheel(const QJsonObject &request);
    QJsonObject drag(const QJsonObject &request);
    QJsonObject pressKey(const QJsonObject &request);
    QJsonObject focus(const QJsonObject &request);
    QJsonObject rows(const QJsonObject &request);
    QJsonObject activateRow(const QJsonObject &request);
    QJsonObject window(const QJsonObject &request);
    QJsonObject closeWindow(const QJsonObject &request);
    QJsonObject go(const QJsonObject &request);
    QJsonObject clipboard(const QJsonObject &request);
    // The scripted room's other side (automation_room.h).
    QJsonObject room(const QJsonObject &request);

    QLocalServer m_server;
    std::function<QString()> m_currentRoute;
    std::function<void(const QString &)> m_navigate;
    QHash<QString, Command> m_commands;
};
