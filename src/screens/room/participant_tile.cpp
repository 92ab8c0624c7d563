/*
 * Shows one participant's camera or screen share as a stack of child widgets over a background the
 * tile paints itself. State comes in through setTrack, and refresh derives everything from
 * m_track: which video view and sound bars exist, which menus are offered, what the bar says and
 * whether the speaking frame shows. Two coroutines, lookUp and loadPicture, fill in the user and
 * the picture later; each compares the key it started with to the current one before it stores its
 * answer. A finished lookUp runs refresh again, which is what starts loadPicture. place sets the
 * geometry and the stacking order, after each refresh and on each resize.
 */
#include "screens/room/participant_tile.h"

#include "components/style/app_style.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/room/no_video_placeholder.h"
#include "screens/room/participant_info_bar.h"
#include "screens/room/participant_menu.h"
#include "screens/room/room_style.h"
#include "screens/room/sound_waveform.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kWaveformInset = 10;

// The speaking frame, over everything else.
class SpeakingFrame final : public QWidget
{
public:
    explicit SpeakingFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("speakingFrame"));
        // The frame covers the whole tile, so without this it would take the clicks meant for the
        // menus below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int frame = roomstyle::size::speakingFrame;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(roomstyle::colour::speaking));
        const QRect all = rect();
        // The top and bottom strips span the full width and the side strips fit between them, so
        // no corner is painted twice. QRect::bottom() is top + height - 1, hence the + 1: with a
        // height of 100 and a frame of 4 the bottom strip starts at 99 - 4 + 1 = 96 and covers
        // rows 96 to 99.
        painter.drawRect(QRect(all.left(), all.top(), all.width(), frame));
        painter.drawRect(QRect(all.left(), all.bottom() - frame + 1, all.width(), frame));
        painter.drawRect(QRect(all.left(), all.top() + frame, frame, all.height() - 2 * frame));
        painter.drawRect(QRect(all.right() - frame + 1, all.top() + frame, frame, all.height() - 2 * frame));
    }
};

TrackSource videoSourceOf(ParticipantTrackType type)
{
    // Each type other than a screen share counts as the camera here, and as the microphone in
    // audioSourceOf.
    return type == ParticipantTrackType::kScreenShare ? TrackSource::screenShare : TrackSource::camera;
}

TrackSource audioSourceOf(ParticipantTrackType type)
{
    return type == ParticipantTrackType::kScreenShare ? TrackSource::screenShareAudio : TrackSource::microphone;
}

} // namespace

ParticipantTile::ParticipantTile(std::shared_ptr<RoomClient> room, ParticipantTrack track,
                                 const RoomViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_room(std::move(room))
    , m_track(std::move(track))
    , m_context(context)
    , m_placeholder(new NoVideoPlaceholder(this))
    , m_bottom(new QWidget(this))
    , m_menuRow(new QHBoxLayout)
    , m_infoBar(new ParticipantInfoBar(context.loadImage, m_bottom))
    , m_frame(new SpeakingFrame(this))
{
    setObjectName(QStringLiteral("participantTile"));
    setAttribute(Qt::WA_StyledBackground, false);
    m_menuRow->setContentsMargins(0, 0, style::spacing::s, 0);
    m_menuRow->setSpacing(style::spacing::xxs);
    // The stretch comes first, so the buttons that setMenus appends are pushed to the right edge.
    m_menuRow->addStretch(1);
    auto *column = new QVBoxLayout(m_bottom);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(m_menuRow);
    column->addWidget(m_infoBar);

    if (m_room) {
        // Transcriptions are only logged.
        m_listener = m_room->createListener();
        // The handler holds a guarded pointer and not this, so an event that comes after the tile
        // is gone is ignored. It compares with the identity in m_track at the time of the event,
        // so it follows setTrack without being set again.
        QPointer<ParticipantTile> self(this);
        m_listener->setHandler([self](const RoomEvent &event) {
            if (!self || event.kind != RoomEvent::Kind::transcriptionReceived
                || event.identity != self->m_track.participant.identity)
                return;
            appLog().debug(QStringLiteral("ParticipantTile: Transcription: ") + event.value + QLatin1Char(' ')
                           + (event.isFinal ? QStringLiteral("true") : QStringLiteral("false")));
        });
    }
    refresh();
}

ParticipantTile::~ParticipantTile() = default;

void ParticipantTile::setTrack(const ParticipantTrack &track)
{
    const bool sameIdentity = track.participant.identity == m_track.participant.identity;
    m_track = track;
    // Another participant must not inherit the user or the picture of the last one. Clearing
    // m_lookedUpIdentity lets refresh start a new look-up, and clearing m_pictureFor makes a
    // picture still loading for the old image fail its check in loadPicture. A newer copy of the
    // same participant keeps all four, so nothing is fetched again.
    if (!sameIdentity) {
        m_user.reset();
        m_lookedUpIdentity.clear();
        m_picture = QPixmap();
        m_pictureFor.clear();
    }
    refresh();
}

const TrackPublication *ParticipantTile::videoPublication() const
{
    // The first match wins. The pointer returned points into m_track, so it must not be kept
    // across a setTrack.
    const TrackSource source = videoSourceOf(m_track.type);
    for (const TrackPublication &publication : m_track.participant.publications) {
        if (publication.kind == TrackKind::video && publication.source == source)
            return &publication;
    }
    return nullptr;
}

const TrackPublication *ParticipantTile::audioPublication() const
{
    const TrackSource source = audioSourceOf(m_track.type);
    for (const TrackPublication &publication : m_track.participant.publications) {
        if (publication.kind == TrackKind::audio && publication.source == source)
            return &publication;
    }
    return nullptr;
}

bool ParticipantTile::hasTrack(const TrackPublication &publication) const
{
    // A local publication always has its track; a remote one once subscribed.
    return isLocal() || (publication.subscribed && publication.subscriptionAllowed);
}

ParticipantTile::Picture ParticipantTile::picture() const
{
    if (m_video)
        return Picture::video;
    if (!m_picture.isNull())
        return Picture::picture;
    return Picture::placeholder;
}

bool ParticipantTile::isSpeakingFrameShown() const
{
    // isHidden tells whether the frame itself was hidden, so the answer is right even while the
    // tile or its window is not on screen; isVisible would be false then.
    return !m_frame->isHidden();
}

QList<ParticipantMenu *> ParticipantTile::menus() const
{
    return m_menus;
}

void ParticipantTile::refresh()
{
    const RoomParticipant &participant = m_track.participant;
    // The identity is noted before the look-up starts, so refreshes in the meantime do not start a
    // second one. It also ends the loop with lookUp, which calls refresh when it is done, and it
    // means a failed look-up is not repeated for the same identity.
    if (m_lookedUpIdentity != participant.identity && m_context.lookUpUser) {
        m_lookedUpIdentity = participant.identity;
        spawn(lookUp(participant.identity), QStringLiteral("ParticipantTile"));
    }

    // The picture layer: the video while it plays, else the user's picture, else the placeholder.
    const TrackPublication *video = videoPublication();
    const bool playing = video && !video->muted && hasTrack(*video);
    // An empty sid stands for "no video to play". Muting, losing the subscription and losing the
    // publication all end here, and all remove the view below.
    const QString sid = playing ? video->sid : QString();
    // The view is replaced only when the sid changes, so refreshes for other reasons do not
    // interrupt a playing video. m_video is a QPointer and turns null on delete, so the tests that
    // follow hold even when no new view is made.
    if (sid != m_videoSid) {
        delete m_video;
        m_videoSid = sid;
        if (!sid.isEmpty() && m_room)
            m_video = m_room->createVideoView(sid, this);
        if (m_video) {
            m_video->setObjectName(QStringLiteral("participantVideo"));
            m_video->show();
        }
    }
    const QString image = m_user ? m_user->image : QString();
    // m_pictureFor is set before the load starts, so each image is asked for once and loadPicture
    // can tell whether its answer is still wanted. The old pixmap goes at once, and the
    // placeholder stands in until the new one arrives.
    if (image != m_pictureFor) {
        m_pictureFor = image;
        m_picture = QPixmap();
        if (!image.isEmpty() && m_context.loadImage)
            spawn(loadPicture(image), QStringLiteral("ParticipantTile"));
    }
    m_placeholder->setVisible(!m_video && m_picture.isNull());

    // The sound bars of the tile's audio while it plays.
    const TrackPublication *audio = audioPublication();
    const bool sounding = audio && !audio->muted && hasTrack(*audio);
    const QString audioSid = sounding ? audio->sid : QString();
    // The bars are tied to one audio sid and are made anew when it changes. With no bars and
    // nothing sounding the branch still runs, but it only deletes a null pointer. m_waveform is a
    // plain pointer, so it has to be cleared by hand.
    if (!m_waveform || m_waveform->trackId() != audioSid) {
        delete m_waveform;
        m_waveform = nullptr;
        if (!audioSid.isEmpty() && m_room) {
            m_waveform = new SoundWaveform(*m_room, audioSid, this);
            m_waveform->show();
        }
    }

    ParticipantInfoBar::Values values;
    values.user = m_user;
    values.identity = participant.identity;
    values.name = participant.name;
    values.audioOn = audio && !audio->muted && hasTrack(*audio);
    values.quality = participant.connectionQuality;
    values.isScreenShare = m_track.type == ParticipantTrackType::kScreenShare;
    values.isEncrypted = participant.isEncrypted;
    m_infoBar->setValues(values);
    // shownName is read after setValues so that it reflects the values just set.
    setAccessibleName(m_infoBar->shownName());

    setMenus();
    // A screen share never gets the frame, even while its participant speaks.
    m_frame->setVisible(participant.isSpeaking && m_track.type != ParticipantTrackType::kScreenShare);
    // Comes after setValues and setMenus, since the height of the bottom strip depends on the
    // bar's content and on whether there are menus.
    place();
    update();
}

void ParticipantTile::setMenus()
{
    struct Wanted {
        ParticipantMenu::Kind kind;
        AppIcon icon;
        TrackPublication publication;
    };
    QList<Wanted> wanted;
    // A local tile wants no menus, so the list stays empty and buttons left from a remote
    // participant are deleted below. A remote one with audio and video gets four: subscribe for
    // the audio, then subscribe, frame rate and quality for the video. With audio alone it gets
    // one.
    if (!isLocal()) {
        if (const TrackPublication *audio = audioPublication())
            wanted.append({ParticipantMenu::Kind::subscribe, AppIcon::volumeUp, *audio});
        if (const TrackPublication *video = videoPublication()) {
            const AppIcon icon
                = m_track.type == ParticipantTrackType::kScreenShare ? AppIcon::monitor : AppIcon::videocam;
            wanted.append({ParticipantMenu::Kind::subscribe, icon, *video});
            wanted.append({ParticipantMenu::Kind::preferredFps, AppIcon::menu, *video});
            wanted.append({ParticipantMenu::Kind::preferredQuality, AppIcon::monitor, *video});
        }
    }
    // Few and cheap: made again when their set changes, else given the new publications.
    bool same = wanted.size() == m_menus.size();
    for (qsizetype i = 0; same && i < wanted.size(); ++i)
        same = m_menus[i]->kind() == wanted[i].kind && m_menus[i]->publication().sid == wanted[i].publication.sid;
    if (!same) {
        // Deleting a button also takes it out of m_menuRow, as Qt layouts drop widgets that are
        // destroyed.
        qDeleteAll(m_menus);
        m_menus.clear();
        for (const Wanted &menu : std::as_const(wanted)) {
            auto *button = new ParticipantMenu(menu.kind, menu.icon, m_room, m_bottom);
            m_menuRow->addWidget(button);
            m_menus.append(button);
        }
    }
    // Both lists have the same length and order here, whether the buttons were kept or rebuilt, so
    // one index serves both. Kept buttons need this too: subscribed or subscriptionAllowed may
    // have changed under the same sid.
    for (qsizetype i = 0; i < wanted.size(); ++i)
        m_menus[i]->setPublication(m_track.participant.identity, wanted[i].publication);
}

// The identity is taken by value because m_track may be replaced while the coroutine waits, and a
// reference into it would dangle.
QCoro::Task<> ParticipantTile::lookUp(QString identity)
{
    const AliveCheck alive(this);
    // The function is copied into the coroutine, so it outlives the tile if the tile is deleted
    // during the wait.
    const auto lookUpUser = m_context.lookUpUser;
    std::optional<UserData> user;
    try {
        auto looking = lookUpUser(identity);
        user = co_await std::move(looking);
    } catch (...) {
        // Without a user row the bar falls back to the participant's name or identity.
        logFailure(QStringLiteral("ParticipantTile: looking the participant's user up failed: "),
                   std::current_exception(), AppLogger::Level::warning);
    }
    // A tile that shows someone else now drops the answer.
    if (!alive || identity != m_track.participant.identity)
        co_return;
    // After a failure user is empty, and it is stored and announced all the same, so whoever waits
    // for lookedUp hears of both outcomes.
    m_user = user;
    refresh();
    emit lookedUp();
}

QCoro::Task<> ParticipantTile::loadPicture(QString image)
{
    const AliveCheck alive(this);
    const auto load = m_context.loadImage;
    QString path;
    try {
        auto loading = load(QUrl(image));
        path = co_await std::move(loading);
    } catch (...) {
        // A failed load counts as an empty path, which becomes a null pixmap below and so leaves
        // the placeholder on show.
        path.clear();
    }
    if (!alive || image != m_pictureFor)
        co_return;
    m_picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    // Only the picture layer has changed, so this repeats that one rule from refresh and skips the
    // rest. The placeholder has to go, as it would cover the picture that paintEvent draws on the
    // tile itself.
    m_placeholder->setVisible(!m_video && m_picture.isNull());
    update();
    emit lookedUp();
}

void ParticipantTile::place()
{
    const QRect all = rect();
    if (m_video)
        m_video->setGeometry(all);
    m_placeholder->setGeometry(all);
    // The bar's height depends on the width it is given, so it is asked for anew at each
    // placement.
    const int barHeight = m_infoBar->heightForWidth(all.width());
    m_infoBar->setFixedHeight(barHeight);
    // The buttons of the row all have the same size, so the first one speaks for the row.
    const int menuHeight = m_menus.isEmpty() ? 0 : m_menus.first()->sizeHint().height();
    const int bottomHeight = barHeight + menuHeight;
    // The strip hangs from the bottom edge. In a tile 160 high, a bar of 40 and a menu row of 32
    // give a strip of 72 that starts at 88.
    m_bottom->setGeometry(0, all.height() - bottomHeight, all.width(), bottomHeight);
    if (m_waveform)
        m_waveform->setGeometry(all.adjusted(kWaveformInset, kWaveformInset, -kWaveformInset, -kWaveformInset));
    m_frame->setGeometry(all);
    // Back to front: video or placeholder, the bars, the bottom bar, the frame.
    if (m_video)
        m_video->lower();
    m_placeholder->lower();
    if (m_waveform)
        m_waveform->raise();
    m_bottom->raise();
    m_frame->raise();
}

void ParticipantTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ParticipantTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(style::colour::cardBackground));
    if (!m_video && !m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture covers the tile, cropped to its shape.
        const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // Expanding makes one side fit exactly and the other overshoot, and the negative offset
        // splits the overshoot evenly. A 100 by 100 picture in a 160 by 120 tile scales to 160 by
        // 160 and is drawn at (0, -20), losing 20 pixels at the top and at the bottom.
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        painter.drawPixmap(target, m_picture);
    }
}
