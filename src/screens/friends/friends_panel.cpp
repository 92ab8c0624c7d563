/*
 * Stacks four pages and picks one from the bloc's state. A state change runs refresh(), which
 * hands the friends to the list and then chooses the page. Opening the panel or scrolling near the
 * end only adds a load event, and its result comes back through the same refresh(). A chosen card
 * leaves through the router.
 */
#include "screens/friends/friends_panel.h"

#include "blocs/friends/friendships_bloc.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/centred_label.h"
#include "models/route_names.h"
#include "router/router.h"
#include "screens/friends/friends_list.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Positions in the stacked layout, which must match the order of the addWidget calls in the
// constructor. The list is added fourth and is chosen by widget, so it needs no number here.
constexpr int kProgress = 0;
constexpr int kEmpty = 1;
constexpr int kError = 2;

} // namespace

FriendsPanel::FriendsPanel(FriendsContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_pages(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_empty(centredLabel(QStringLiteral("friendsEmpty"), style::fontSize::field, this))
    , m_error(centredLabel(QStringLiteral("friendsError"), style::fontSize::field, this))
    , m_list(new FriendsList(m_context.loadImage, this))
{
    setObjectName(QStringLiteral("friendsPanel"));
    m_spinner->setObjectName(QStringLiteral("friendsProgress"));
    auto *progress = new QWidget(this);
    auto *centre = new QVBoxLayout(progress);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(progress);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_error);
    m_pages->addWidget(m_list);

    // The QPointer turns null when the router is destroyed, so a card chosen after that does
    // nothing.
    QPointer<Router> router = m_context.router;
    connect(m_list, &FriendsList::friendChosen, this, [router](const ChatUser &friendUser) {
        if (router)
            router->pushNamed(QString::fromLatin1(routes::names::userChat), QVariant::fromValue(friendUser));
    });
    if (m_context.bloc) {
        connect(m_context.bloc.get(), &BlocBase::stateChanged, this, &FriendsPanel::refresh);
        // The holder drops a load while one runs, so every movement near the end may ask.
        connect(m_list, &KeyedListView::nearEnd, this,
                [bloc = m_context.bloc] { bloc->add(FriendshipsLoadEvent{false}); });
        m_context.bloc->add(FriendshipsLoadEvent{false});
    }
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // The signal tells only of later changes, so the state the bloc already holds is read once
    // here.
    refresh();
}

void FriendsPanel::retranslate()
{
    m_empty->setText(appTexts().friends().empty());
    m_error->setText(appTexts().friends().errorLoading());
}

void FriendsPanel::refresh()
{
    // Without a bloc a default-made state stands in, with nothing to load.
    const FriendshipsState state = m_context.bloc ? m_context.bloc->state() : FriendshipsState{};
    m_list->setFriends(state.friends, state.hasReachedMax);
    // The order of the tests matters: the initial status wins over everything, then friends win
    // over a failure. A failed load with 20 friends keeps the grid; with none it gives the error
    // text.
    if (state.status == BlocStatus::initial)
        m_pages->setCurrentIndex(kProgress);
    else if (!state.friends.isEmpty())
        m_pages->setCurrentWidget(m_list);
    else
        m_pages->setCurrentIndex(state.status == BlocStatus::failure ? kError : kEmpty);
}

QString FriendsPanel::shown() const
{
    switch (m_pages->currentIndex()) {
    case kProgress: return QStringLiteral("progress");
    case kEmpty: return QStringLiteral("empty");
    case kError: return QStringLiteral("error");
    default: return QStringLiteral("grid");
    }
}
