#pragma once

#include <QHash>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalSocket;
class QWidget;

// A test-only remote control of the running app: a local socket, reachable by the same user
// only, that lists widgets by object name (or finds them by accessible name), types into them,
// clicks them, reads them, answers an open file dialog with a file, tells the current route and
// quits. It exists only when the environment names its socket path, so a normal start never has
// one. One JSON object per line each way.
class AutomationHook : public QObject
{
    Q_OBJECT

public:
    static constexpr auto socketVariable = "TERVALIN_AUTOMATION_SOCKET";

    // Listens when the environment variable names a path; otherwise does nothing and returns null.
    static AutomationHook *startFromEnvironment(QObject *parent, std::function<QString()> currentRoute = {});

    AutomationHook(std::function<QString()> currentRoute, QObject *parent = nullptr);

    // The path's folder must exist, belong to this user and be closed to everyone else (0700).
    bool listen(const QString &path, QString *error = nullptr);

    // One request, answered without touching the socket (the unit under test).
    QJsonObject handle(const QJsonObject &request);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    QWidget *findWidget(const QString &name, const QString &label) const;
    QJsonObject chooseFile(const QJsonValue &path);

    QLocalServer m_server;
    std::function<QString()> m_currentRoute;
};
