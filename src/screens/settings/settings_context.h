#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NetworkImageCache;
class PlayerGamesBloc;
class QObject;
class QWidget;
class ReportsService;
class UserProfileBloc;
class UserService;

// Where the settings pages go. The application plugs its router in here.
struct SettingsNavigation {
    std::function<void(const QString &location)> go;
    std::function<void(const QString &location)> push;
    std::function<void()> pop;
};

// Asks the user for an image file; none when the pick was cancelled.
using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;
// Lets the user cut a square out of the image file; none when cancelled or unreadable.
using SquareCropper = std::function<QCoro::Task<std::optional<QImage>>(QWidget *parent, QString path)>;
// Runs the call once after the delay, unless context is gone by then.
using SettingsDelayedCall
    = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> call)>;

// Where the image pickers open: the user's Pictures folder, or home without one.
QString imagePickerFolder();
// The system's image file dialog (the desktop portal where there is one), opened
// in imagePickerFolder, without a nested event loop.
QCoro::Task<std::optional<QString>> pickImageFile(QWidget *parent);
// The square crop dialog over the image file.
QCoro::Task<std::optional<QImage>> cropImageToSquare(QWidget *parent, QString path);
SettingsDelayedCall settingsTimerCall();

// What the settings pages use; each page reads only its part.
struct SettingsPageContext {
    std::shared_ptr<const UserService> users;
    std::shared_ptr<const ReportsService> reports;
    std::shared_ptr<UserProfileBloc> profile;
    std::shared_ptr<PlayerGamesBloc> playerGames;
    // Avatars; none shows the grey placeholder.
    std::shared_ptr<NetworkImageCache> images;
    SettingsNavigation navigation;
    // The one sign-out of the application.
    std::function<QCoro::Task<>()> signOut;
    ImagePicker pickImage = &pickImageFile;
    SquareCropper cropSquare = &cropImageToSquare;
    SettingsDelayedCall delayed = settingsTimerCall();
    // Where the cropped avatar waits for its upload; empty: "uploads" in the
    // user's own cache folder.
    QString uploadFolder;
};
