/*
 * Puts the held room's controls into the side bar. refresh() is the centre: it reads the local
 * participant from the bloc's state into three flags, sets icons, colours and texts from them, and
 * shows the round item, the card or neither. It runs on a bloc state change, a language change,
 * expansion, showing and a switch's answer. sizeHint() and paintEvent() work from m_hasLocal and
 * expanded() too, so the space asked for, the visible children and the painting agree.
 */
#include "screens/room/sidebar_room_controls.h"

#include "blocs/room/live_kit_bloc.h"
#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "models/route_names.h"
#include "router/router.h"
#include "screens/layout/layout_style.h"
#include "screens/room/room_failure.h"
#include "screens/room/room_paint.h"
#include "screens/room/room_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kRoundIcon = 18;
// The dot's diameter and also its glow's radius: a disc 8 px across in a glow 16 px across. The
// title's left margin is built on it too.
constexpr int kDot = 8;
constexpr int kTitleText = 12;
constexpr int kCardButton = 18;
constexpr int kArrow = 12;

QString prefix()
{
    return QStringLiteral("SidebarRoomControls: ");
}

// A painted press area: the item or row paints itself through its parent.
class PressArea final : public QAbstractButton
{
public:
    explicit PressArea(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Draws the focus ring alone. A parent is painted before its children, so what
    // SidebarRoomControls::paintEvent() draws beneath this area shows through.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        roompaint::paintFocusRing(painter, QRectF(rect()), qMin(width(), height()) / 2.0);
    }
};

} // namespace

SidebarRoomControls::SidebarRoomControls(std::shared_ptr<LiveKitBloc> liveKit, Router *router, QWidget *parent)
    : SideBarSlot(AppIcon::videocam, roomstyle::colour::greenAccent, QString(), parent)
    , m_liveKit(std::move(liveKit))
    , m_router(router)
    , m_round(new PressArea(this))
    , m_card(new QWidget(this))
    , m_openRow(new PressArea(m_card))
    , m_title(new QLabel(m_openRow))
    , m_microphone(new IconButton(AppIcon::mic, m_card))
    , m_camera(new IconButton(AppIcon::videocam, m_card))
    , m_leave(new IconButton(AppIcon::callEnd, m_card))
{
    m_round->setObjectName(QStringLiteral("sidebarRoomOpen"));
    m_openRow->setObjectName(QStringLiteral("sidebarRoomOpenRow"));
    m_microphone->setObjectName(QStringLiteral("sidebarRoomMicrophone"));
    m_camera->setObjectName(QStringLiteral("sidebarRoomCamera"));
    m_leave->setObjectName(QStringLiteral("sidebarRoomLeave"));
    // The round item is in no layout: its size is fixed here and resizeEvent() places it. Only the
    // card is laid out.
    m_round->setFixedSize(roomstyle::size::sidebarOuterCircle, roomstyle::size::sidebarOuterCircle);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(style::spacing::m, style::spacing::m, style::spacing::ml, 0);
    outer->addWidget(m_card);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(style::spacing::m, style::spacing::sm, style::spacing::m, style::spacing::s);
    column->setSpacing(style::spacing::s);

    m_title->setFont(style::bodyFont(kTitleText, QFont::Bold));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(style::colour::white));
    m_title->setPalette(palette);
    auto *openRow = new QHBoxLayout(m_openRow);
    // Keeps both ends free for what the parent paints there: the dot, 8 px wide from the row's
    // left edge, and the arrow, 12 px wide at its right edge.
    openRow->setContentsMargins(kDot + style::spacing::s, style::spacing::xxs, kArrow + style::spacing::xxs,
                                style::spacing::xxs);
    openRow->addWidget(m_title, 1);
    column->addWidget(m_openRow);
    column->addSpacing(1); // the divider, painted
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    for (IconButton *button : {m_microphone, m_camera, m_leave}) {
        button->setIconSize(kCardButton);
        buttons->addStretch(1);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_leave->setColour(Qt::white);

    connect(m_round, &QAbstractButton::clicked, this, &SidebarRoomControls::openRoom);
    connect(m_openRow, &QAbstractButton::clicked, this, &SidebarRoomControls::openRoom);
    connect(m_microphone, &IconButton::clicked, this, &SidebarRoomControls::toggleMicrophone);
    connect(m_camera, &IconButton::clicked, this, &SidebarRoomControls::toggleCamera);
    connect(m_leave, &IconButton::clicked, this, &SidebarRoomControls::leave);
    if (m_liveKit)
        connect(m_liveKit.get(), &BlocBase::stateChanged, this, &SidebarRoomControls::refresh);
    followLanguage(this, [this] { refresh(); });
    setExpanded(false);
    refresh();
}

// Reads everything anew instead of tracking changes, so callers need not know what changed.
// Without a bloc, a room or a local participant both switches count as off and neither the round
// item nor the card is shown.
void SidebarRoomControls::refresh()
{
    const std::shared_ptr<RoomClient> room = m_liveKit ? m_liveKit->state().room : nullptr;
    const std::optional<RoomParticipant> local = room ? room->localParticipant() : std::nullopt;
    m_hasLocal = local.has_value();
    m_microphoneOn = false;
    m_cameraOn = false;
    if (local) {
        for (const TrackPublication &publication : local->publications) {
            // One unmuted publication of the source is enough. With no microphone publication, or
            // only muted ones, the flag stays false: the icon becomes a red micOff and the next
            // press asks for setMicrophoneEnabled(true).
            if (publication.source == TrackSource::microphone && !publication.muted)
                m_microphoneOn = true;
            if (publication.source == TrackSource::camera && !publication.muted)
                m_cameraOn = true;
        }
    }
    const TextCatalog &texts = appTexts();
    const auto controls = texts.liveRoom().controls();
    const QString title = texts.liveRoom().matchRoomTitle();
    setTitle(title);
    m_title->setText(title);
    m_round->setToolTip(title);
    m_round->setAccessibleName(title);
    m_openRow->setAccessibleName(title);
    const QColor off = QColor::fromRgba(roomstyle::colour::redAccent);
    m_microphone->setIcon(m_microphoneOn ? AppIcon::mic : AppIcon::micOff);
    m_microphone->setColour(m_microphoneOn ? QColor(Qt::white) : off);
    m_microphone->setDescription(m_microphoneOn ? controls.muteMic() : controls.unmuteMic());
    m_camera->setIcon(m_cameraOn ? AppIcon::videocam : AppIcon::videocamOff);
    m_camera->setColour(m_cameraOn ? QColor(Qt::white) : off);
    m_camera->setDescription(m_cameraOn ? controls.disableCam() : controls.enableCam());
    m_leave->setDescription(controls.leaveCall());
    // Without a local participant there is nothing to control: an empty box.
    m_round->setVisible(m_hasLocal && !expanded());
    m_card->setVisible(m_hasLocal && expanded());
    // sizeHint() depends on m_hasLocal, the expansion and the card's contents, which may all have
    // just changed, so the surrounding layout must ask for it again.
    updateGeometry();
    update();
}

void SidebarRoomControls::setExpanded(bool expanded)
{
    // The base goes first, because refresh() reads the new value back through expanded().
    SideBarSlot::setExpanded(expanded);
    refresh();
}

void SidebarRoomControls::showEvent(QShowEvent *event)
{
    SideBarSlot::showEvent(event);
    // The flags are a copy from the last refresh, so they are read again when the slot comes into
    // view.
    refresh();
}

void SidebarRoomControls::resizeEvent(QResizeEvent *event)
{
    SideBarSlot::resizeEvent(event);
    // Centred across; the top offset is the same spacing that sizeHint() adds to the circle's
    // height, so the two must change together.
    m_round->move((width() - m_round->width()) / 2, style::spacing::sm);
}

QSize SidebarRoomControls::sizeHint() const
{
    if (!m_hasLocal)
        return {layoutstyle::size::sideBarCollapsed, 0};
    if (!expanded())
        return {layoutstyle::size::sideBarCollapsed, roomstyle::size::sidebarOuterCircle + style::spacing::sm};
    // The added spacing is the outer layout's top margin. Its bottom margin is 0, so the slot ends
    // where the card does.
    return {layoutstyle::size::sideBarCollapsed, m_card->sizeHint().height() + style::spacing::m};
}

void SidebarRoomControls::openRoom()
{
    if (m_router)
        m_router->push(QString::fromLatin1(routes::room) + QStringLiteral("?fast=true"));
}

void SidebarRoomControls::toggleMicrophone()
{
    const std::shared_ptr<RoomClient> room = m_liveKit ? m_liveKit->state().room : nullptr;
    if (!room)
        return;
    // The answer may come after this widget is gone, so the callback holds a guarded pointer and
    // not a bare one.
    QPointer<SidebarRoomControls> self(this);
    const RoomDone failed = roomfailure::reporting(prefix() + QStringLiteral("switching the microphone failed: "));
    // Asks for the opposite of the state last read and does not flip the flag itself. The refresh
    // in the answer reads what the participant has now, so a switch that failed does not leave the
    // button showing a state that was only asked for.
    room->setMicrophoneEnabled(!m_microphoneOn, [self, failed](const QString &error) {
        // Stands outside the test of self, so the answer reaches the reporter even when the widget
        // has been destroyed.
        failed(error);
        if (self) {
            self->refresh();
            emit self->switchFinished();
        }
    });
}

void SidebarRoomControls::toggleCamera()
{
    const std::shared_ptr<RoomClient> room = m_liveKit ? m_liveKit->state().room : nullptr;
    if (!room)
        return;
    QPointer<SidebarRoomControls> self(this);
    const RoomDone failed = roomfailure::reporting(prefix() + QStringLiteral("switching the camera failed: "));
    // Works as toggleMicrophone() does. Both end in the same switchFinished(), which does not tell
    // which switch answered.
    room->setCameraEnabled(!m_cameraOn, [self, failed](const QString &error) {
        failed(error);
        if (self) {
            self->refresh();
            emit self->switchFinished();
        }
    });
}

void SidebarRoomControls::leave()
{
    // Only posts the event: the controls stay until a later refresh finds no local participant.
    if (m_liveKit)
        m_liveKit->add(LiveKitDisconnectEvent{});
}

void SidebarRoomControls::paintEvent(QPaintEvent *)
{
    if (!m_hasLocal)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green = QColor::fromRgba(roomstyle::colour::greenAccent);
    if (!expanded()) {
        const QPointF centre = QRectF(m_round->geometry()).center();
        const qreal outer = roomstyle::size::sidebarOuterCircle / 2.0;
        const qreal inner = roomstyle::size::sidebarInnerCircle / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(roomstyle::colour::greenAccent, 0.15));
        painter.drawEllipse(centre, outer, outer);
        const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
        roompaint::paintGlow(painter, innerBox, inner, style::withOpacity(roomstyle::colour::greenAccent, 0.4), 4);
        painter.setBrush(green);
        painter.drawEllipse(centre, inner, inner);
        paintIcon(painter, QRectF(centre.x() - kRoundIcon / 2.0, centre.y() - kRoundIcon / 2.0, kRoundIcon, kRoundIcon),
                  AppIcon::videocam, Qt::black);
        return;
    }
    // A 1 px pen is centred on its path, so moving in by half a pixel puts the border on whole
    // pixels: a card from 0 to 100 is outlined from 0.5 to 99.5.
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.12), 1));
    painter.setBrush(style::withOpacity(style::colour::white, 0.06));
    painter.drawRoundedRect(card, style::radius::menu, style::radius::menu);
    // The row's geometry is relative to the card; adding the card's position turns it into this
    // widget's coordinates, in which the painter works.
    const QRect row = m_openRow->geometry().translated(m_card->pos());
    const QPointF dot(row.left() + kDot / 2.0, row.center().y() + 0.5);
    painter.setPen(Qt::NoPen);
    QRadialGradient glow(dot, kDot);
    glow.setColorAt(0, style::withOpacity(roomstyle::colour::greenAccent, 0.6));
    glow.setColorAt(1, style::withOpacity(roomstyle::colour::greenAccent, 0));
    painter.setBrush(glow);
    painter.drawEllipse(dot, kDot, kDot);
    painter.setBrush(green);
    painter.drawEllipse(dot, kDot / 2.0, kDot / 2.0);
    paintIcon(painter, QRectF(row.right() - kArrow, row.center().y() - kArrow / 2.0, kArrow, kArrow),
              AppIcon::arrowForward, style::withOpacity(style::colour::white, 0.7));
    // The divider under the row.
    const qreal y = row.bottom() + style::spacing::s / 2.0 + 1;
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.12), 1));
    painter.drawLine(QPointF(card.left() + style::spacing::m, y), QPointF(card.right() - style::spacing::m, y));
    // The leave button's red fill, under its icon.
    const QRectF leave = QRectF(m_leave->geometry().translated(m_card->pos()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(roomstyle::colour::redAccent));
    painter.drawEllipse(leave.center(), leave.width() / 2.0, leave.height() / 2.0);
}
