#pragma once

#include "screens/layout/side_bar_user_tile.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class LanSessionBloc;
class LiveKitBloc;
class NotificationsBloc;
class SocketsService;
class QStackedWidget;
class Router;
class SideBar;
class SideBarFrame;
class TopBar;
class UserChatsBloc;
class UserProfileBloc;

// What the frame of the signed-in pages reads and calls. A missing holder
// counts as empty: no profile (so no bars), nothing unread, no room, no LAN.
struct MainLayoutParts {
    std::shared_ptr<UserProfileBloc> userProfile;
    std::shared_ptr<UserChatsBloc> userChats;
    std::shared_ptr<LiveKitBloc> liveKit;
    std::shared_ptr<LanSessionBloc> lanSession;
    // The bell's holder and the service its commands go through.
    std::shared_ptr<NotificationsBloc> notifications;
    std::shared_ptr<SocketsService> sockets;
    // The one sign-out; empty: the registered session's.
    std::function<QCoro::Task<>()> logout;
    // A local file for a picture's URL; empty: the registered image cache, if any.
    SideBarUserTile::ImageLoader loadImage;
    // Run whenever the frame is built; empty: back to the device's language.
    std::function<void()> useDeviceLanguage;

    // The instances registered in serviceLocator().
    static MainLayoutParts fromLocator();
};

// The inner space around a signed-in page: none on the chat, match, user
// chat, user profile and new-match pages, 16 px everywhere else.
int contentPadding(const QString &path);

// The frame of every signed-in page. Until the profile is loaded it shows the
// page alone; then the collapsible side bar at the left edge and, 80 px in,
// the top bar over the page. The mouse's back button pops when the router can.
class MainLayout : public QWidget
{
    Q_OBJECT

public:
    MainLayout(QStackedWidget *pages, Router &router, MainLayoutParts parts, QWidget *parent = nullptr);
    ~MainLayout() override;

    SideBarFrame *sideBarFrame() const { return m_frame; }
    SideBar *sideBar() const { return m_sideBar; }
    TopBar *topBar() const { return m_topBar; }
    QWidget *content() const { return m_content; }
    // The side bar and the top bar are shown (a profile is loaded).
    bool framed() const { return m_framed; }
    bool loggingOut() const { return m_loggingOut; }
    int padding() const { return m_padding; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshProfile();
    void refreshChats();
    void refreshRoom();
    void refreshLan();
    void refreshLocation();
    void placeChildren();
    QCoro::Task<> runLogout();

    QPointer<Router> m_router;
    MainLayoutParts m_parts;
    SideBar *m_sideBar;
    SideBarFrame *m_frame;
    QWidget *m_content;
    TopBar *m_topBar;
    QWidget *m_pageArea;
    bool m_framed = false;
    bool m_loggingOut = false;
    int m_padding = -1;
};
