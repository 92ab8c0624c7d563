#pragma once

#include "models/enums.h"
#include "screens/layout/side_bar_user_tile.h"

#include <QWidget>

#include <vector>

class ChatNavItem;
class LogoutRow;
class SideBarSlot;
class SideNavItem;
class QVBoxLayout;

// The side bar's content, laid out from its own width (expanded above 160 px):
// the user tile with the room controls and the LAN indicator under it while
// they are active, the five navigation items in the middle and the logout row
// at the bottom. It only shows what it is told and says what was pressed.
class SideBar : public QWidget
{
    Q_OBJECT

public:
    explicit SideBar(SideBarUserTile::ImageLoader loadImage = {}, QWidget *parent = nullptr);

    bool expanded() const { return m_expanded; }
    void setCurrentLocation(const QString &location);
    void setUnreadChats(int unreadChats);
    void setRoomActive(bool active);
    void setLanActive(bool active);
    void setProfile(const QString &name, const QString &image, UserAvailability availability);
    // The stand-ins are replaced by the real controls once they exist.
    void setRoomControls(SideBarSlot *controls);
    void setLanIndicator(SideBarSlot *indicator);

    SideBarUserTile *userTile() const { return m_tile; }
    ChatNavItem *chatItem() const { return m_chat; }
    LogoutRow *logoutRow() const { return m_logout; }
    SideBarSlot *roomControls() const { return m_room; }
    SideBarSlot *lanIndicator() const { return m_lan; }
    const std::vector<SideNavItem *> &items() const { return m_items; }

    void retranslate();

signals:
    void pushRequested(const QString &route);
    void logoutRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyExpanded();
    void orderTabs();
    void replaceSlot(SideBarSlot *&current, SideBarSlot *replacement, bool active);

    QVBoxLayout *m_top;
    SideBarUserTile *m_tile;
    SideBarSlot *m_room;
    SideBarSlot *m_lan;
    std::vector<SideNavItem *> m_items;
    ChatNavItem *m_chat = nullptr;
    LogoutRow *m_logout;
    bool m_expanded = false;
    bool m_roomActive = false;
    bool m_lanActive = false;
};
