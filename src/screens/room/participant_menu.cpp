/*
 * Draws a dark square icon button and turns a click into a choice from a pop-up menu about one
 * track publication. setPublication hands in the participant's identity and a copy of the
 * publication, and iconColour and openMenu read that copy for the tint and the items. The value
 * picked comes back through the menu's chosen signal to choose, which sends it to the room by
 * identity and sid. Nothing here changes the stored copy after a choice, so the tint and the items
 * stay as they were until setPublication is called again.
 */
#include "screens/room/participant_menu.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/room/room_failure.h"
#include "screens/room/room_paint.h"
#include "screens/room/room_popup_menu.h"
#include "screens/room/room_style.h"

#include <QPainter>

namespace {
constexpr int kIcon = 16;
constexpr int kPadding = 8;
constexpr int kMenuWidth = 180;

QString context()
{
    return QStringLiteral("ParticipantMenu: ");
}
} // namespace

ParticipantMenu::ParticipantMenu(Kind kind, AppIcon icon, std::shared_ptr<RoomClient> room, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_icon(icon)
    , m_room(std::move(room))
    , m_menu(new RoomPopupMenu(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The icon with its padding on both sides gives 16 + 2 * 8 = 32, so the button is 32 by 32.
    // ParticipantTile::place reads the same hint to reserve the height of its menu row.
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &ParticipantMenu::openMenu);
    connect(m_menu, &RoomPopupMenu::chosen, this, &ParticipantMenu::choose);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

QSize ParticipantMenu::sizeHint() const
{
    return {kIcon + 2 * kPadding, kIcon + 2 * kPadding};
}

void ParticipantMenu::retranslate()
{
    const auto texts = appTexts().liveRoom().participantControls();
    const QString tip = m_kind == Kind::subscribe ? texts.subscribeMenu()
        : m_kind == Kind::preferredFps            ? texts.preferredFps()
                                                  : texts.preferredQuality();
    setToolTip(tip);
    setAccessibleName(tip);
}

void ParticipantMenu::setPublication(const QString &identity, const TrackPublication &publication)
{
    m_identity = identity;
    m_publication = publication;
    update();
}

QColor ParticipantMenu::iconColour() const
{
    // The two preference menus have no on or off state to show, so they stay white.
    if (m_kind != Kind::subscribe)
        return Qt::white;
    // Tested before subscribed, so a publication that is not allowed shows red even when its
    // subscribed flag is set.
    if (!m_publication.subscriptionAllowed)
        return QColor::fromRgba(roomstyle::colour::red);
    if (!m_publication.subscribed)
        return QColor::fromRgba(roomstyle::colour::grey);
    return QColor::fromRgba(roomstyle::colour::green);
}

void ParticipantMenu::openMenu()
{
    // The texts are fetched at each opening, so the items follow the language without any work in
    // retranslate.
    const auto texts = appTexts().liveRoom().participantControls();
    QList<DropdownItem> items;
    switch (m_kind) {
    case Kind::subscribe:
        // Only the action that would change something is offered. A publication that is not
        // allowed gets "subscribe" whatever its subscribed flag says. The item's value is the bool
        // that choose passes on to setSubscribed.
        if (!m_publication.subscriptionAllowed || !m_publication.subscribed)
            items << DropdownItem{true, texts.subscribe(), std::nullopt, std::nullopt};
        else
            items << DropdownItem{false, texts.unsubscribe(), std::nullopt, std::nullopt};
        break;
    case Kind::preferredFps:
        for (const int fps : {30, 15, 8})
            items << DropdownItem{fps, QString::number(fps), std::nullopt, std::nullopt};
        break;
    case Kind::preferredQuality:
        // The enum travels as an int inside the item's value, and choose casts it back to
        // VideoQuality. Both ends have to change together.
        items << DropdownItem{int(VideoQuality::high), texts.high(), std::nullopt, std::nullopt}
              << DropdownItem{int(VideoQuality::medium), texts.medium(), std::nullopt, std::nullopt}
              << DropdownItem{int(VideoQuality::low), texts.low(), std::nullopt, std::nullopt};
        break;
    }
    m_menu->open(items, kMenuWidth);
}

void ParticipantMenu::choose(const QVariant &value)
{
    // The button may be built with a null room; a choice is then dropped.
    if (!m_room)
        return;
    const RoomDone done = roomfailure::logging(context() + QStringLiteral("the publication's change failed: "));
    // The type read from the value has to match what openMenu stored for the same kind: bool for
    // subscribe, int for the other two.
    switch (m_kind) {
    case Kind::subscribe: m_room->setSubscribed(m_identity, m_publication.sid, value.toBool(), done); break;
    case Kind::preferredFps: m_room->setPreferredFrameRate(m_identity, m_publication.sid, value.toInt(), done); break;
    case Kind::preferredQuality:
        m_room->setPreferredQuality(m_identity, m_publication.sid, VideoQuality(value.toInt()), done);
        break;
    }
}

void ParticipantMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::withOpacity(style::colour::black, 0.3));
    painter.drawRect(rect());
    paintIcon(painter, QRectF(kPadding, kPadding, kIcon, kIcon), m_icon, iconColour());
    if (hasFocus())
        roompaint::paintFocusRing(painter, QRectF(rect()), 2);
}
