#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// A module of ours (a Qt plug-in in a shared library) opened the first time it is asked for.
// The heavy libraries (Qt Multimedia, gRPC and protobuf) are linked by such modules only, so
// nothing maps them before a part of the program needs them. A module is looked for in the
// install's module folder beside the executable, then in the module folder of the build that
// made this program; it stays loaded for the rest of the process (its objects may outlive any
// owner we could name). It is opened only when it passes the check of every library we map
// (src/platform/code_file.h), and the descriptor checked is the one mapped. UI thread only.
class LateModule final
{
public:
    // baseName is the library's name without "lib" and ".so" ("tervalin_room_media").
    explicit LateModule(QString baseName);
    ~LateModule();

    LateModule(const LateModule &) = delete;
    LateModule &operator=(const LateModule &) = delete;

    // The module's root object cast to its interface; loads on the first call. Null when the
    // module is missing, does not load or does not offer Interface: error() then says why.
    template<typename Interface>
    Interface *instance()
    {
        QObject *root = rootObject();
        if (!root)
            return nullptr;
        auto *offered = qobject_cast<Interface *>(root);
        if (!offered)
            m_error = QStringLiteral("the module %1 does not offer %2")
                          .arg(m_path, QLatin1String(qobject_interface_iid<Interface *>()));
        return offered;
    }

    bool isLoaded() const { return m_root != nullptr; }
    QString error() const { return m_error; }
    // The file the module was loaded from, or empty.
    QString path() const { return m_path; }

    // Where modules are looked for, in this order.
    static QStringList searchFolders();
    // The first existing file of the module in those folders, or empty.
    static QString find(const QString &baseName);

private:
    QObject *rootObject();

    QString m_baseName;
    QString m_path;
    QString m_error;
    QObject *m_root = nullptr; // the plug-in's instance, owned by the library
    bool m_tried = false;
};
