/*
 * Puts a header row over a FriendsPanel that works from the same context. A refresh only adds
 * events to the bloc; the panel redraws itself from the state changes that follow, so this page
 * never touches the grid.
 */
#include "screens/friends/friendships_page.h"

#include "blocs/friends/friendships_bloc.h"
#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/navigation/refresh_trigger.h"
#include "components/style/app_style.h"
#include "components/text/animated_title.h"
#include "screens/friends/friends_panel.h"
#include "screens/friends/friends_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The refresh button's tooltip, the same in every language.
constexpr auto kRefresh = "Refresh";
constexpr int kGap = 10;

} // namespace

// The panel is built from m_context, as the parameter has been moved from by then. This relies on
// m_context being declared before m_panel in the class.
FriendshipsPage::FriendshipsPage(FriendsContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_title(new AnimatedTitle(QString(), this))
    , m_panel(new FriendsPanel(m_context, this))
    , m_refresh(new RefreshTrigger(this, RefreshTrigger::atOnce([this] { refresh(); })))
{
    setObjectName(QStringLiteral("FriendshipsPage"));
    m_title->setObjectName(QStringLiteral("friendsTitle"));
    m_title->setTextFont(style::displayFont(friendsstyle::size::titleFont));
    m_refreshButton
        = m_refresh->makeButton(QString::fromLatin1(kRefresh), QColor::fromRgba(friendsstyle::colour::cyan), this);
    m_refreshButton->setObjectName(QStringLiteral("friendsRefresh"));
    auto *header = new QHBoxLayout;
    header->setContentsMargins(style::spacing::l, 0, style::spacing::l, 0);
    // The space on the left offsets the button on the right, which keeps the stretched title
    // nearer the middle of the page.
    header->addSpacing(friendsstyle::size::headerBalance);
    header->addWidget(m_title, 1);
    header->addWidget(m_refreshButton, 0, Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kGap, 0, 0);
    layout->setSpacing(kGap);
    layout->addLayout(header);
    layout->addWidget(m_panel, 1);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void FriendshipsPage::retranslate()
{
    m_title->setText(appTexts().friends().title());
}

void FriendshipsPage::refresh()
{
    if (!m_context.bloc)
        return;
    // The reset has to be added before the load, which is meant to begin at the first page.
    // Swapped, the load would be asked for while the old pages are still held.
    m_context.bloc->add(FriendshipsResetEvent{});
    m_context.bloc->add(FriendshipsLoadEvent{true});
}
