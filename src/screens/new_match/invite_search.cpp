/*
 * Turns typing into a delayed user search and shows at most one of two blocks: its results, or the
 * users invited so far. A change of the text raises m_generation and starts a timer; if the
 * generation is still the same when it fires, search() asks the user service and puts a usable
 * answer in m_found. Picking a result adds the user to the shared invitees holder, whose
 * stateChanged signal leads back to updateBlocks(). That method alone decides what is visible,
 * from the field's text, m_searching, m_found and the holder, so a change to one of these has to
 * be followed by a call to it.
 */
#include "screens/new_match/invite_search.h"

#include "blocs/matches/invitees_cubit.h"
#include "components/animation/block_fade.h"
#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"
#include "components/i18n/language_follower.h"
#include "components/layout/scroll_into_view.h"
#include "components/style/app_style.h"
#include "models/json_read.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/new_match/invite_results_list.h"
#include "screens/new_match/invitee_chips.h"
#include "services/user_service.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

InviteSearch::InviteSearch(NewMatchContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_field(new SearchForm({}, this))
    , m_results(new InviteResultsList(m_context.images, this))
    , m_chips(new InviteeChips(m_context.images, this))
    , m_resultsBlock(new BlockFade(m_results, this))
    , m_chipsBlock(new BlockFade(m_chips, this))
{
    setObjectName(QStringLiteral("invite_search"));
    m_field->setObjectName(QStringLiteral("invite_search_field"));
    m_field->input()->lineEdit()->setObjectName(QStringLiteral("invite_search_field_edit"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style::spacing::m);
    column->addWidget(m_field);
    column->addWidget(m_resultsBlock);
    column->addWidget(m_chipsBlock);
    connect(m_field, &SearchForm::changed, this, &InviteSearch::onChanged);
    connect(m_field, &SearchForm::clearRequested, this, &InviteSearch::clear);
    connect(m_results, &InviteResultsList::picked, this, &InviteSearch::pick);
    connect(m_chips, &InviteeChips::removeRequested, this, [this](int index) {
        if (m_context.invitees)
            m_context.invitees->removeAt(index);
    });
    if (m_context.invitees)
        connect(m_context.invitees.get(), &BlocBase::stateChanged, this, &InviteSearch::updateBlocks);
    retranslate();
    // The holder may already have users when this widget is built, so the blocks are set once
    // without waiting for a signal.
    updateBlocks();
    followLanguage(this, [this] { retranslate(); });
}

InviteSearch::~InviteSearch()
{
    // Leaving the form drops the invitations.
    if (m_context.invitees)
        m_context.invitees->clear();
}

void InviteSearch::retranslate()
{
    m_field->setLabel(appTexts().createMatch().searchUser());
    m_results->retranslate();
    m_chips->retranslate();
}

void InviteSearch::onChanged(const QString &query)
{
    // Raised even for an emptied field, so that a timer or reply still pending for the earlier
    // text cannot bring its results back.
    const quint64 generation = ++m_generation;
    if (query.isEmpty()) {
        m_found.clear();
        setSearching(false);
        return;
    }
    setSearching(true);
    QPointer<InviteSearch> self(this);
    // Timers are not cancelled, they just find themselves outdated. With "a" typed at 0 ms
    // (generation 1) and "ab" at 300 ms (generation 2), the call at 500 ms sees 1 against 2 and
    // does nothing, and the one at 800 ms searches for "ab".
    m_context.delayed(kDebounce, this, [self, query, generation] {
        if (self && generation == self->m_generation)
            spawn(self->search(query, generation), QStringLiteral("InviteSearch"));
    });
}

QCoro::Task<> InviteSearch::search(QString query, quint64 generation)
{
    const AliveCheck alive(this);
    // Held by this coroutine, so the service outlives the wait even if the widget and its context
    // are destroyed meanwhile.
    const std::shared_ptr<const UserService> users = m_context.users;
    std::optional<QJsonValue> reply;
    try {
        if (users) {
            QCoro::Task<QJsonValue> asked = users->searchUsersToInvite(query);
            reply = co_await std::move(asked);
        }
    } catch (...) {
        logFailure(QStringLiteral("InviteSearch: Error searching user: "), std::current_exception(),
                   AppLogger::Level::debug);
    }
    // The alive test has to come first, because m_generation is a member and can be read only
    // while the widget exists.
    if (!alive || generation != m_generation)
        co_return; // an older query's reply: the newer one's results stand
    if (reply && reply->isArray())
        m_found = readReadableList<ChatUser>(reply->toArray(), QStringLiteral("InviteSearch: the users found"));
    setSearching(false);
    if (!m_found.isEmpty()) {
        // After the layout has placed the results.
        QPointer<InviteSearch> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                scrollIntoView(self->m_results, kScrollIntoView);
        });
    }
}

void InviteSearch::pick(const ChatUser &user)
{
    // Adding can run updateBlocks() while the query is still in the field, which keeps the chips
    // hidden; they appear with the setSearching(false) below, once the text is empty.
    if (m_context.invitees && !m_context.invitees->contains(user.id))
        m_context.invitees->add(user);
    ++m_generation;
    m_field->setText(QString());
    m_found.clear();
    setSearching(false);
}

void InviteSearch::clear()
{
    ++m_generation;
    m_field->setText(QString());
    m_found.clear();
    setSearching(false);
}

void InviteSearch::setSearching(bool searching)
{
    // Set before updateBlocks(), which reads it to keep the results hidden during a search.
    m_searching = searching;
    m_field->setLoading(searching);
    updateBlocks();
}

void InviteSearch::updateBlocks()
{
    // Each block switches with a cross-fade; one that goes fades out with what it showed, so it
    // is told before its content changes.
    const bool hasQuery = !m_field->text().isEmpty();
    // Results need a query and chips need an empty field, so the two never show together. During a
    // search, or when nobody was found, neither does.
    const bool showsResults = hasQuery && !m_searching && !m_found.isEmpty();
    if (!showsResults)
        m_resultsBlock->setShown(false);
    m_results->setResults(m_found);
    m_resultsBlock->setShown(showsResults);
    const QList<ChatUser> invited = m_context.invitees ? m_context.invitees->state().users : QList<ChatUser>{};
    const bool showsChips = !hasQuery && !invited.isEmpty();
    if (!showsChips)
        m_chipsBlock->setShown(false);
    m_chips->setInvitees(invited);
    m_chipsBlock->setShown(showsChips);
}
