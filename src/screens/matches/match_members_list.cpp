/*
 * Shows a match's details together with its joined players, both completed by one user lookup.
 * setMatch updates the details at once and starts a lookup when the match has changed; load then
 * splits the answer into the owner's card and the player rows. A spinner page covers the content
 * meanwhile. Lookups can overlap, so each takes a number and an outdated answer is dropped. The
 * widget's width decides whether the two parts stand side by side or stacked.
 */
#include "screens/matches/match_members_list.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "platform/alive_check.h"
#include "platform/spawn.h"
#include "screens/matches/match_details_column.h"
#include "screens/matches/match_details_parts.h"
#include "screens/matches/match_style.h"
#include "services/user_service.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedLayout>

namespace {

// The owner first, then the joined players, each once.
QStringList lookupIds(const MatchData &match)
{
    // For owner "a" and joined "b", "a", "b" the result is "a", "b".
    QStringList ids{match.user};
    for (const QString &id : match.joined) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

} // namespace

MatchMembersList::MatchMembersList(std::shared_ptr<UserService> users, std::shared_ptr<NetworkImageCache> images,
                                   ListPictures::Loader loadImage, QWidget *parent)
    : QWidget(parent)
    , m_users(std::move(users))
    , m_stack(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_content(new QWidget)
    , m_columns(new QBoxLayout(QBoxLayout::LeftToRight))
    , m_rule(matchDialogRule(Qt::Vertical))
    , m_stackedRule(matchDialogRule())
    , m_details(new MatchDetailsColumn(std::move(images)))
    , m_membersHeading(matchDialogHeading())
    , m_members(new MatchMemberList(MatchMemberList::Action::none, std::move(loadImage)))
    , m_noMembers(new QLabel)
{
    setObjectName(QStringLiteral("matchMembersList"));
    m_spinner->setObjectName(QStringLiteral("membersSpinner"));
    m_members->setObjectName(QStringLiteral("membersList"));
    m_noMembers->setObjectName(QStringLiteral("noMembers"));
    m_noMembers->setAlignment(Qt::AlignCenter);
    QFont italic = style::bodyFont(style::fontSize::body);
    italic.setItalic(true);
    m_noMembers->setFont(italic);

    auto *membersColumn = new QWidget;
    auto *membersLayout = new QVBoxLayout(membersColumn);
    membersLayout->setContentsMargins(0, 0, 0, 0);
    membersLayout->setSpacing(style::spacing::l);
    membersLayout->addWidget(m_membersHeading);
    membersLayout->addWidget(m_members, 1);
    membersLayout->addWidget(m_noMembers);
    membersLayout->addStretch(0);

    m_columns->setParent(nullptr);
    m_content->setLayout(m_columns);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(style::spacing::l);
    // The details and the players share the width 3 to 2 when side by side. Both rules sit in the
    // layout, and arrange shows one of them.
    m_columns->addWidget(m_details, 3);
    m_columns->addWidget(m_rule);
    m_columns->addWidget(m_stackedRule);
    m_columns->addWidget(membersColumn, 2);

    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);
    m_stack->addWidget(m_content);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // Sets the direction and the visible rule before the first resize arrives.
    arrange();
}

void MatchMembersList::setMatch(const MatchData &match)
{
    // The first match counts as changed. An equal one starts no lookup, so repeated updates don't
    // bring the spinner back.
    const bool changed = !m_match || !(*m_match == match);
    m_match = match;
    m_details->setMatch(match);
    if (changed)
        spawn(load(match), QStringLiteral("MatchMembersList"));
}

// The match is taken by value, because the lookup outlasts the caller's reference.
QCoro::Task<> MatchMembersList::load(MatchData match)
{
    const AliveCheck alive(this);
    // Numbers this lookup. If a second one starts while the first waits, the counter is 2 and the
    // first, holding 1, no longer touches the widget.
    const int generation = ++m_generation;
    // The local pointer keeps the service in existence during the wait, even if the widget goes.
    const std::shared_ptr<UserService> users = m_users ? m_users : std::make_shared<UserService>();
    setLoading(true);
    QList<PublicUser> answer;
    std::exception_ptr failure;
    try {
        answer = co_await users->getUsersInfo(lookupIds(match));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Reported before the checks, so a failure counts even when the widget has gone or a newer
        // lookup has started.
        reportMatchFailure(QStringLiteral("MatchMembersList: looking up the players failed: "), failure);
        // The earlier owner and players stay as they were. The spinner is left alone while a newer
        // lookup still needs it.
        if (alive && generation == m_generation)
            setLoading(false);
        co_return;
    }
    // A newer row's lookup is under way: its answer is the one to show.
    if (!alive || generation != m_generation)
        co_return;
    std::optional<MatchOwnerCard> owner;
    QList<MatchMemberRow> members;
    for (const PublicUser &user : std::as_const(answer)) {
        // An owner who is also among the joined players appears just on the card, not in the list.
        // A returned user who is neither is left out.
        if (user.id == match.user) {
            if (!owner)
                owner = MatchOwnerCard{user.name, user.username, user.thumb};
        } else if (match.joined.contains(user.id)) {
            members.append(MatchMemberRow::from(user));
        }
    }
    m_details->setOwner(owner);
    m_members->setMembers(members);
    // Either the list or the "no players" text is shown, depending on whether there are rows.
    m_members->setVisible(!members.isEmpty());
    m_noMembers->setVisible(members.isEmpty());
    setLoading(false);
}

void MatchMembersList::setLoading(bool loading)
{
    m_loading = loading;
    // Page 0 is the spinner and page 1 the content, in the order the constructor added them.
    m_stack->setCurrentIndex(loading ? 0 : 1);
}

void MatchMembersList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void MatchMembersList::arrange()
{
    // A width exactly at the limit still stacks the parts; side by side starts one pixel above it.
    const bool wide = width() > matchstyle::size::sideBySide;
    m_sideBySide = wide;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_rule->setVisible(wide);
    m_stackedRule->setVisible(!wide);
}

void MatchMembersList::retranslate()
{
    m_membersHeading->setText(appTexts().match().joinedUsers());
    m_members->setAccessibleName(appTexts().match().joinedUsers());
    m_noMembers->setText(appTexts().match().noJoinedUsers());
}
