#include "platform/late_module.h"

#include "platform/code_file.h"
#include "platform/late_module_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {
// What Q_PLUGIN_METADATA exports: the plug-in's root object, made at the first call.
constexpr auto instanceSymbol = "qt_plugin_instance";
using PluginInstance = QObject *(*)();
} // namespace

LateModule::LateModule(QString baseName)
    : m_baseName(std::move(baseName))
{
}

// The library stays mapped, as objects it made may still be alive.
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
    if (m_root)
        return m_root;
    if (m_tried)
        return nullptr;
    m_tried = true;
    m_path = find(m_baseName);
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("the module lib%1.so is missing (looked in %2)")
                      .arg(m_baseName, searchFolders().join(QStringLiteral(", ")));
        return nullptr;
    }
    // Not QPluginLoader: it opens the path again (after resolving it), which may name another
    // file than the one checked by then.
    QString why;
    const int fd = codefile::openChecked(m_path, {}, &why);
    if (fd < 0) {
        m_error = QStringLiteral("the module %1 was refused: %2").arg(m_path, why);
        return nullptr;
    }
    void *handle = codefile::mapChecked(fd, RTLD_NOW | RTLD_LOCAL, &why);
    if (!handle) {
        m_error = QStringLiteral("the module %1 did not load: %2").arg(m_path, why);
        return nullptr;
    }
    const auto instance = reinterpret_cast<PluginInstance>(::dlsym(handle, instanceSymbol));
    m_root = instance ? instance() : nullptr;
    if (!m_root)
        m_error = QStringLiteral("the module %1 is no plug-in of ours").arg(m_path);
    return m_root;
}
