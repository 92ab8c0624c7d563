#include "platform/late_module.h"

#include "platform/late_module_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

LateModule::LateModule(QString baseName)
    : m_baseName(std::move(baseName))
{
}

// QPluginLoader's destructor leaves the library loaded, as objects it made may still be alive.
LateModule::~LateModule() = default;

QStringList LateModule::searchFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + lateModuleFolderFromBinary());
    const QString built = lateModuleBuildFolder();
    if (!built.isEmpty() && !folders.contains(built))
        folders << built;
    return folders;
}

QString LateModule::find(const QString &baseName)
{
    const QString file = QStringLiteral("lib") + baseName + QStringLiteral(".so");
    for (const QString &folder : searchFolders()) {
        const QFileInfo candidate(folder + u'/' + file);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return {};
}

QObject *LateModule::rootObject()
{
    if (m_loader && m_loader->isLoaded())
        return m_loader->instance();
    if (m_tried)
        return nullptr;
    m_tried = true;
    m_path = find(m_baseName);
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("the module lib%1.so is missing (looked in %2)")
                      .arg(m_baseName, searchFolders().join(QStringLiteral(", ")));
        return nullptr;
    }
    m_loader = std::make_unique<QPluginLoader>(m_path);
    QObject *root = m_loader->instance();
    if (!root) {
        m_error = QStringLiteral("the module %1 did not load: %2").arg(m_path, m_loader->errorString());
        m_loader.reset();
    }
    return root;
}
