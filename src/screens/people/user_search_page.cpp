/*
 * Runs a user search once typing has settled. A change in the field raises a counter of unsettled
 * changes and blanks the result area; when the counter is back at zero, rebuild() starts a
 * coroutine that asks the user service. The counter decides when a search starts, while a
 * generation number decides whether its reply may still be shown. The result area is a stack of
 * widgets whose current index is the only record of what is showing, so the numbers used in
 * rebuild(), search() and showing() must match the order in which the constructor adds them.
 */
#include "screens/people/user_search_page.h"

#include "components/animation/spinner.h"
#include "components/forms/search_form.h"
#include "components/i18n/language_follower.h"
#include "components/text/plain_text.h"
#include "models/json_read.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/people/people_style.h"
#include "screens/people/user_search_results.h"
#include "services/user_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kName = QStringLiteral("UserSearchPage");
constexpr std::chrono::milliseconds kSettle{1000};

// Text of a reply for the log. QJsonDocument takes only an array or an object at its top, so a
// plain value goes through QVariant instead, and null becomes the empty text.
QString replyText(const QJsonValue &reply)
{
    if (reply.isArray())
        return QString::fromUtf8(QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact));
    if (reply.isObject())
        return QString::fromUtf8(QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact));
    return reply.toVariant().toString();
}

} // namespace

UserSearchPage::UserSearchPage(PeopleContext people, QWidget *parent)
    : QWidget(parent)
    , m_people(std::move(people))
    , m_search(new SearchForm(QString(), this))
    , m_nothing(new QWidget(this))
    , m_spinner(new Spinner(this))
    , m_empty(new PlainText(QString(), this))
    , m_results(new UserSearchResults(m_people, this))
{
    setObjectName(QStringLiteral("userSearchPage"));
    m_search->setObjectName(QStringLiteral("userSearchField"));
    // The page gives the field no clear action: its clear button shows, disabled.
    m_search->setClearable(false);
    m_empty->setObjectName(QStringLiteral("userSearchEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    auto *ring = new QWidget(this);
    auto *ringLayout = new QVBoxLayout(ring);
    ringLayout->addWidget(m_spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    auto *areaHost = new QWidget(this);
    m_area = new QStackedLayout(areaHost);
    // The order fixes the indexes: 0 nothing, 1 the ring, 2 the empty text, 3 the results. A
    // widget inserted between them would shift the later ones.
    m_area->addWidget(m_nothing);
    m_area->addWidget(ring);
    m_area->addWidget(m_empty);
    m_area->addWidget(m_results);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(m_search);
    column->addSpacing(style::spacing::xl);
    column->addWidget(areaHost, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(style::spacing::sm, style::spacing::sm, style::spacing::sm, style::spacing::sm);
    layout->addStretch(1);
    layout->addLayout(column, peoplestyle::size::searchColumn);
    layout->addStretch(1);
    areaHost->setMinimumWidth(peoplestyle::size::searchColumn / 2);

    connect(m_search, &SearchForm::changed, this, &UserSearchPage::onChanged);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    rebuild();
}

UserSearchPage::~UserSearchPage()
{
    m_pendingChanges = 0;
}

void UserSearchPage::retranslate()
{
    const auto &texts = appTexts();
    m_search->setLabel(texts.search().searchUsers());
    m_empty->setText(texts.search().noUsersFound());
}

void UserSearchPage::onChanged(const QString &text)
{
    appLog().debug(kName + QStringLiteral(": ") + text);
    // Each change starts its own wait instead of restarting a shared one. With changes at 0 ms and
    // 400 ms the counter goes to 2, falls to 1 at 1000 ms and to 0 at 1400 ms, and only then does
    // rebuild() search.
    ++m_pendingChanges;
    rebuild();
    // The wait may end after the page is destroyed, so the callback holds a guarded pointer and
    // not a bare this.
    const QPointer<UserSearchPage> page(this);
    const auto settled = [page] {
        if (!page)
            return;
        --page->m_pendingChanges;
        page->rebuild();
    };
    if (m_people.delayed)
        m_people.delayed(this, kSettle, settled);
}

UserSearchPage::Showing UserSearchPage::showing() const
{
    const int at = m_area->currentIndex();
    return at == 0 ? Showing::nothing : at == 1 ? Showing::progress : at == 2 ? Showing::empty : Showing::results;
}

void UserSearchPage::rebuild()
{
    const QString text = m_search->text();
    if (m_pendingChanges != 0 || text.isEmpty()) {
        // Typing, or nothing to look for: a search under way is forgotten.
        ++m_generation;
        m_area->setCurrentIndex(0);
        return;
    }
    // The new number makes replies to earlier searches stale, even when the text is the same.
    const quint64 generation = ++m_generation;
    m_area->setCurrentIndex(1);
    spawn(search(text, generation), kName);
}

QList<PublicUser> UserSearchPage::usersOf(const QJsonValue &reply)
{
    if (!reply.isArray())
        return {};
    return readReadableList<PublicUser>(reply.toArray(), QStringLiteral("UserSearchPage: the users found"));
}

QCoro::Task<> UserSearchPage::search(QString text, quint64 generation)
{
    const AliveCheck alive(this);
    // A copy of the pointer in the coroutine's frame keeps the service alive through the wait,
    // whatever becomes of the page.
    const std::shared_ptr<const UserService> users = m_people.users;
    QList<PublicUser> found;
    try {
        if (users) {
            QCoro::Task<QJsonValue> call = users->searchUsers(text);
            const QJsonValue reply = co_await std::move(call);
            appLog().debug(kName + QStringLiteral(": Search response: ") + replyText(reply));
            found = usersOf(reply);
        }
    } catch (...) {
        logFailure(kName + QStringLiteral(": the search failed: "), std::current_exception());
        // A failure goes on as an empty result, so it still ends the ring and emits searched().
        found.clear();
    }
    // This must come before m_generation is read: after the wait the page and its members may be
    // gone.
    if (!alive)
        co_return;
    // A stale reply leaves the area alone, since a newer rebuild() has already set what it shows.
    if (generation != m_generation) {
        emit searched(text);
        co_return;
    }
    m_results->setUsers(found);
    m_area->setCurrentIndex(found.isEmpty() ? 2 : 3);
    emit searched(text);
}
