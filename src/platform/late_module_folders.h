#pragma once

#include <QString>

// The module folder relative to the executable's folder in an install ("../lib/tervalin"),
// and the module folder of the build that made this program (empty when unknown). Only
// late_module_folders.cpp carries the build's paths, so no other file differs between builds.
QString lateModuleFolderFromBinary();
QString lateModuleBuildFolder();
