#pragma once

#include <QFileDevice>
#include <QString>

// The application's own files hold the user's messages, pictures and settings: on a shared
// machine no other user reads them, whatever the umask says.
inline constexpr QFileDevice::Permissions privateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions privateFolderPermissions
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes the folder when it is missing, with the parents it lacks, and leaves it and each
// parent it made 0700. False when the folder cannot be made or kept private.
bool makePrivateFolder(const QString &path);

// Leaves an existing file 0600, or makes it empty with those permissions. False on failure.
bool makePrivateFile(const QString &path);

// The application's data, cache and configuration folders, those that exist, made 0700.
void makeApplicationFoldersPrivate();
