/*
 * Gives the two module folders from build-time macros, with a relative default for installs and an
 * empty text otherwise.
 */
#include "platform/late_module_folders.h"

QString lateModuleFolderFromBinary()
{
#ifdef TERVALIN_MODULE_FOLDER_FROM_BINARY
    return QStringLiteral(TERVALIN_MODULE_FOLDER_FROM_BINARY);
#else
    return QStringLiteral("../lib/tervalin");
#endif
}

QString lateModuleBuildFolder()
{
#ifdef TERVALIN_MODULE_BUILD_FOLDER
    return QStringLiteral(TERVALIN_MODULE_BUILD_FOLDER);
#else
    return {};
#endif
}
