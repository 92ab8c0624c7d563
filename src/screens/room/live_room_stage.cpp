/*
 * Lays out the connected room by hand: one large tile or a waiting text, a shade at the bottom, a
 * scrolling column of thumbnails and the controls. setState() is the entry for data: it splits the
 * track list between main area and column, matches entries to existing tiles by keyOf(), and
 * creates, updates or deletes tiles accordingly. It ends in place(), which sets the geometry and
 * stacking order and also runs on resize. Tiles belong to the room they were built with, so
 * another room discards them all.
 */
#include "screens/room/live_room_stage.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/room/participant_thumbnail.h"
#include "screens/room/participant_tile.h"
#include "screens/room/room_controls.h"
#include "screens/room/room_paint.h"
#include "screens/room/room_style.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {

constexpr int kWaitingText = 16;
constexpr int kThumbnailGap = 10;
// Room around the thumbnails for their shadows (10 px blur, 4 px down).
constexpr int kShadowMargin = 8;
constexpr int kShadowBlur = 10;
constexpr int kShadowDrop = 4;

// Darkens the bottom of the stage behind the controls. It lies over the main tile, so it lets
// mouse events pass through.
class BottomShade final : public QWidget
{
public:
    explicit BottomShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient runs upwards: position 0 is the bottom edge with 0.8 black, position 1 the
        // top edge, fully clear.
        QLinearGradient shade(0, height(), 0, 0);
        shade.setColorAt(0, style::withOpacity(style::colour::black, 0.8));
        shade.setColorAt(1, style::withOpacity(style::colour::black, 0));
        painter.fillRect(rect(), shade);
    }
};

// The column's content: it paints each thumbnail's shadow behind it.
class ThumbnailColumn final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The parent paints the shadows because a child widget cannot paint outside its own rectangle.
    // They fall into the margins and gaps that the layout leaves around the thumbnails.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const QObject *child : children()) {
            const auto *thumbnail = qobject_cast<const ParticipantThumbnail *>(child);
            if (!thumbnail || thumbnail->isHidden())
                continue;
            const QRectF box = QRectF(thumbnail->geometry()).translated(0, kShadowDrop);
            roompaint::paintGlow(painter, box, roomstyle::size::thumbnailRadius,
                                 style::withOpacity(style::colour::black, 0.3), kShadowBlur);
        }
    }
};

bool isRemote(const ParticipantTrack &track)
{
    return !track.participant.isLocal;
}

} // namespace

// The sid is preferred and the identity stands in while it is empty, so a sid that arrives later
// changes the key and the entry gets a new tile. The suffix separates two entries of one
// participant: sid "A" gives "A/screen" for a screen share and "A/media" otherwise. The column
// needs distinct keys, as an old thumbnail is handed over once.
QString LiveRoomStage::keyOf(const ParticipantTrack &track)
{
    const QString who = track.participant.sid.isEmpty() ? track.participant.identity : track.participant.sid;
    return who
        + (track.type == ParticipantTrackType::kScreenShare ? QStringLiteral("/screen") : QStringLiteral("/media"));
}

LiveRoomStage::LiveRoomStage(const RoomViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_waiting(new QLabel(this))
    , m_shade(new BottomShade(this))
    , m_scroll(new QScrollArea(this))
    , m_column(new ThumbnailColumn)
    , m_columnLayout(new QVBoxLayout(m_column))
    , m_controls(new RoomControls(context, this))
{
    setObjectName(QStringLiteral("liveRoomStage"));
    m_waiting->setObjectName(QStringLiteral("roomWaitingParticipants"));
    m_waiting->setAlignment(Qt::AlignCenter);
    m_waiting->setWordWrap(true);
    m_waiting->setFont(style::bodyFont(kWaitingText));
    QPalette palette = m_waiting->palette();
    palette.setColor(QPalette::WindowText, style::withOpacity(style::colour::white, 0.54));
    m_waiting->setPalette(palette);

    m_scroll->setObjectName(QStringLiteral("roomThumbnails"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The viewport and the column must stay clear, or they would cover the main tile beneath them.
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column->setAutoFillBackground(false);
    m_columnLayout->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    m_columnLayout->setSpacing(kThumbnailGap);
    // The stretch takes the spare height below the thumbnails and so keeps them at the top.
    // setState() inserts in front of it.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    // The column scrolls by dragging too, with a bounce at its ends.
    QScroller::grabGesture(m_scroll->viewport(), QScroller::LeftMouseButtonGesture);

    followLanguage(this, [this] { retranslate(); });
    retranslate();
    place();
}

void LiveRoomStage::retranslate()
{
    m_waiting->setText(appTexts().liveRoom().waitingParticipants());
}

QList<ParticipantTile *> LiveRoomStage::thumbnailTiles() const
{
    QList<ParticipantTile *> tiles;
    for (ParticipantThumbnail *thumbnail : m_thumbnails)
        tiles.append(thumbnail->tile());
    return tiles;
}

void LiveRoomStage::setState(std::shared_ptr<RoomClient> room, const QList<ParticipantTrack> &tracks)
{
    // Compared before the move below overwrites m_room. The keys are cleared together with the
    // tiles, so that nothing built for the former room is matched again.
    const bool newRoom = room != m_room;
    m_room = std::move(room);
    if (newRoom) {
        delete m_mainTile;
        m_mainTile = nullptr;
        m_mainKey.clear();
        qDeleteAll(m_thumbnails);
        m_thumbnails.clear();
        m_thumbnailKeys.clear();
    }

    // The main area: the first remote entry.
    const ParticipantTrack *main = nullptr;
    // The pointers taken here and for the column point into the caller's list and are not kept
    // beyond this call.
    for (const ParticipantTrack &track : tracks) {
        if (isRemote(track)) {
            main = &track;
            break;
        }
    }
    // An empty key stands for no remote entry. It cannot clash with a real one, since keyOf() adds
    // a suffix even to an empty name.
    const QString mainKey = main ? keyOf(*main) : QString();
    // Another key means another entry, which gets a fresh tile; the same key passes the new track
    // data to the tile in place.
    if (mainKey != m_mainKey) {
        delete m_mainTile;
        m_mainTile = nullptr;
        m_mainKey = mainKey;
        if (main) {
            m_mainTile = new ParticipantTile(m_room, *main, m_context, this);
            m_mainTile->setObjectName(QStringLiteral("roomMainTile"));
            m_mainTile->show();
        }
    } else if (m_mainTile && main) {
        m_mainTile->setTrack(*main);
    }
    m_waiting->setVisible(!m_mainTile);

    // The column: the first local entry, then every remote entry after the first.
    QList<const ParticipantTrack *> column;
    for (const ParticipantTrack &track : tracks) {
        if (!isRemote(track)) {
            column.append(&track);
            break;
        }
    }
    // The first remote entry already fills the main area. With the local entry L and the remotes
    // A, B and C, A is large and the column holds L, B, C.
    bool skippedMain = false;
    for (const ParticipantTrack &track : tracks) {
        if (!isRemote(track))
            continue;
        if (!skippedMain) {
            skippedMain = true;
            continue;
        }
        column.append(&track);
    }
    QList<ParticipantThumbnail *> thumbnails;
    QStringList keys;
    for (const ParticipantTrack *track : std::as_const(column)) {
        const QString key = keyOf(*track);
        // A thumbnail that is reused has its old slot set to null, so what is left in the old list
        // afterwards is what has gone. From L, B, C to L, C the slots of L and C are emptied and B
        // is deleted; deleting a null slot does nothing.
        const qsizetype kept = m_thumbnailKeys.indexOf(key);
        ParticipantThumbnail *thumbnail = nullptr;
        if (kept >= 0) {
            thumbnail = m_thumbnails[kept];
            m_thumbnails[kept] = nullptr;
            thumbnail->tile()->setTrack(*track);
        } else {
            thumbnail = new ParticipantThumbnail(new ParticipantTile(m_room, *track, m_context), m_column);
        }
        thumbnails.append(thumbnail);
        keys.append(key);
    }
    for (ParticipantThumbnail *gone : std::as_const(m_thumbnails))
        delete gone;
    m_thumbnails = thumbnails;
    m_thumbnailKeys = keys;
    // In order, before the stretch.
    for (qsizetype i = 0; i < m_thumbnails.size(); ++i) {
        // Taking each one out and inserting it at its index brings kept and new thumbnails into
        // list order. show() is needed because a child added to a visible parent starts hidden.
        m_columnLayout->removeWidget(m_thumbnails[i]);
        m_columnLayout->insertWidget(int(i), m_thumbnails[i]);
        m_thumbnails[i]->show();
    }

    m_controls->setRoom(m_room);
    // A new main tile is created on top of its siblings and without a geometry, so placing has to
    // follow.
    place();
}

void LiveRoomStage::place()
{
    const QRect all = rect();
    if (m_mainTile)
        m_mainTile->setGeometry(all);
    m_waiting->setGeometry(all);
    const int shade = roomstyle::size::stageShade;
    m_shade->setGeometry(0, all.height() - shade, all.width(), shade);
    const int inset = roomstyle::size::stageInset;
    const int columnWidth = roomstyle::size::thumbnailWidth + 2 * kShadowMargin;
    // The scroll area is wider than the thumbnails by the shadow margin on both sides, so the
    // thumbnails themselves end at the inset from the right and start at the inset from the top.
    // Its bottom lies one margin below the top of the shade, which the column's own margin takes
    // up again. qMax() avoids a negative height in a low window.
    m_scroll->setGeometry(all.width() - inset - roomstyle::size::thumbnailWidth - kShadowMargin, inset - kShadowMargin,
                          columnWidth, qMax(0, all.height() - inset - shade + 2 * kShadowMargin));
    const int controlsHeight = m_controls->heightForWidth(all.width());
    m_controls->setGeometry(0, all.height() - inset - controlsHeight, all.width(), controlsHeight);
    // Back to front.
    if (m_mainTile)
        m_mainTile->lower();
    // lower() puts a widget below all its siblings, so the label, lowered last, ends under the
    // tile. raise() does the opposite: the controls, raised last, end on top of the column and the
    // shade.
    m_waiting->lower();
    m_shade->raise();
    m_scroll->raise();
    m_controls->raise();
}

void LiveRoomStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void LiveRoomStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(roomstyle::colour::stage));
}
