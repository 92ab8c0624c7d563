/*
 * Joins the model, the tile delegate and three clocks into a scrolling grid of friends. The
 * delegate calls back for the picture, hover amount, spinner phase and entrance while it paints,
 * so an animation only has to change a number and ask for a repaint. Mouse moves pass through
 * setHovered(), which restarts one animation shared by the cards fading in and out. An activated
 * row is looked up in the model and leaves as friendChosen.
 */
#include "screens/friends/friends_list.h"

#include "components/animation/entry_fade.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "screens/friends/friend_tile_delegate.h"
#include "screens/friends/friends_style.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

using namespace friendsstyle;

FriendsList::FriendsList(ListPictures::Loader loadImage, QWidget *parent)
    : KeyedListView(parent)
    , m_pictures(new ListPictures(std::move(loadImage), 2 * size::avatarRadius, this))
    , m_spinner(new SpinnerClock(this))
    , m_entranceAnimation(new QVariantAnimation(this))
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("friendsList"));
    FriendTileDelegate::Sources sources;
    sources.picture = [this](const QString &url) { return m_pictures->picture(url, devicePixelRatioF()); };
    sources.hover = [this](const QString &key) { return hoverOf(key); };
    sources.spinnerPhase = [this] { return m_spinner->phase(); };
    sources.entrance = [this] { return m_entrance; };
    m_delegate = new FriendTileDelegate(&m_model, std::move(sources), this);
    setModel(&m_model);
    setRowDelegate(m_delegate);
    setGrid(GridCells{0, size::maxCellWidth, size::gap});
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent"));
    // The view puts half the gap around each cell; the other half pads the grid to 16.
    setContentsMargins(size::gap / 2, size::gap / 2, size::gap / 2, size::gap / 2);

    connect(m_pictures, &ListPictures::ready, viewport(), qOverload<>(&QWidget::update));
    // The progress cell can only be the last row, so a tick repaints that one cell and not the
    // whole grid.
    connect(m_spinner, &SpinnerClock::phaseChanged, this, [this] {
        const int last = m_model.rowCount() - 1;
        if (last >= 0 && m_model.row(last).progress)
            viewport()->update(visualRect(m_model.index(last, 0)));
    });
    m_entranceAnimation->setStartValue(0.0);
    m_entranceAnimation->setEndValue(1.0);
    m_entranceAnimation->setDuration(int(duration::entrance.count()));
    connect(m_entranceAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_entrance = value.toReal();
        viewport()->update();
    });
    m_hoverAnimation->setStartValue(0.0);
    m_hoverAnimation->setEndValue(1.0);
    m_hoverAnimation->setDuration(int(duration::hover.count()));
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The card under the pointer comes in as the others go out.
        const qreal step = value.toReal();
        // At step 0.3 a card coming in from 0 stands at 0.3 and one going out from 1 at 0.7. The
        // max and min prevent jumps when the animation restarts midway: a card left at 0.6 stays
        // there until 1 - step drops below it. Entries that reach 0 are erased, except the hovered
        // one, which starts at 0.
        for (auto it = m_hover.begin(); it != m_hover.end();) {
            if (it.key() == m_hovered)
                it.value() = std::max(it.value(), step);
            else
                it.value() = std::min(it.value(), 1 - step);
            it = it.value() <= 0 && it.key() != m_hovered ? m_hover.erase(it) : std::next(it);
        }
        viewport()->update();
    });
    connect(this, &KeyedListView::rowActivated, this, [this](const QString &key) {
        // The signal carries only a key, so the row is looked up now; a friend no longer in the
        // model and the progress cell are both ignored.
        const int at = m_model.rowOf(key);
        if (at < 0 || m_model.row(at).progress)
            return;
        const UserData &user = m_model.row(at).user;
        emit friendChosen(ChatUser{user.id, user.name, user.thumb, user.username});
    });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void FriendsList::retranslate()
{
    setAccessibleName(appTexts().friends().title());
    m_delegate->forgetLayouts();
    viewport()->update();
}

void FriendsList::setFriends(const QList<UserData> &friends, bool hasReachedMax)
{
    // The progress cell follows friends only: alone it would be the row the view keeps in place
    // as the first page arrives above it, which scrolls the grid to its end.
    m_model.setRows(friends.isEmpty() ? QList<FriendCell>() : friendCells(friends, hasReachedMax));
    setEndReached(hasReachedMax);
    // Comes after the rows are set, because it looks at the last one.
    updateSpinner();
}

// Puts the end values in directly, since stopping an animation leaves its value where it was.
// Marking the list as entered keeps a later first show from playing the entrance.
void FriendsList::finishAnimations()
{
    m_entranceAnimation->stop();
    m_entered = true;
    m_entrance = 1;
    m_hoverAnimation->stop();
    for (auto it = m_hover.begin(); it != m_hover.end(); ++it)
        it.value() = it.key() == m_hovered ? 1 : 0;
    viewport()->update();
}

void FriendsList::showEvent(QShowEvent *event)
{
    KeyedListView::showEvent(event);
    // The entrance plays on the first show only; showing the list again leaves it in place.
    if (!m_entered) {
        m_entered = true;
        if (EntryFade::instant()) {
            m_entrance = 1;
        } else {
            // Set before the delay, so the grid waits at the start of its entrance and is not seen
            // in place first.
            m_entrance = 0;
            // The timer is bound to the list and dies with it; the pointer covers the animation
            // being gone on its own.
            QPointer<QVariantAnimation> entrance(m_entranceAnimation);
            QTimer::singleShot(duration::entranceDelay, this, [entrance] {
                if (entrance)
                    entrance->start();
            });
        }
    }
    updateSpinner();
}

void FriendsList::hideEvent(QHideEvent *event)
{
    KeyedListView::hideEvent(event);
    updateSpinner();
}

// The clock runs only while the list is visible and ends in the progress cell, so it costs nothing
// otherwise. Changes to the rows, showing and hiding each call this.
void FriendsList::updateSpinner()
{
    const int last = m_model.rowCount() - 1;
    m_spinner->setRunning(isVisible() && last >= 0 && m_model.row(last).progress);
}

void FriendsList::mouseMoveEvent(QMouseEvent *event)
{
    KeyedListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // The gaps between cells and the progress cell count as no card, which setHovered() receives
    // as an empty key.
    const bool card = index.isValid() && !m_model.row(index.row()).progress;
    setHovered(card ? FriendCells::key(m_model.row(index.row())) : QString());
    if (card)
        viewport()->setCursor(Qt::PointingHandCursor);
}

void FriendsList::leaveEvent(QEvent *event)
{
    KeyedListView::leaveEvent(event);
    setHovered(QString());
}

void FriendsList::setHovered(const QString &key)
{
    // Moves within the same card must stop here; restarting on each one would hold the animation
    // near its start.
    if (key == m_hovered)
        return;
    m_hovered = key;
    // The animation only walks entries already in the map, so a new card is entered at 0. One
    // still fading out keeps its value and rises again from there.
    if (!key.isEmpty() && !m_hover.contains(key))
        m_hover.insert(key, 0);
    m_hoverAnimation->stop();
    m_hoverAnimation->start();
}
