#pragma once

#include "components/style/app_icons.h"
#include "room/room_client.h"

#include <QAbstractButton>

#include <memory>

class RoomPopupMenu;

// One of a remote tile's pop-up menus over a publication: subscribe or not, the preferred
// frame rate, the preferred quality. Choosing calls the room and waits for nothing; the
// button shows the publication as it was at the last refresh.
class ParticipantMenu : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind { subscribe, preferredFps, preferredQuality };

    ParticipantMenu(Kind kind, AppIcon icon, std::shared_ptr<RoomClient> room, QWidget *parent = nullptr);

    void setPublication(const QString &identity, const TrackPublication &publication);
    Kind kind() const { return m_kind; }
    const TrackPublication &publication() const { return m_publication; }
    // The subscribe menu's tint: red when not allowed, grey when not subscribed, green when so.
    QColor iconColour() const;
    RoomPopupMenu *menu() const { return m_menu; }
    void openMenu();
    void retranslate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(const QVariant &value);

    Kind m_kind;
    AppIcon m_icon;
    std::shared_ptr<RoomClient> m_room;
    QString m_identity;
    TrackPublication m_publication;
    RoomPopupMenu *m_menu;
};
