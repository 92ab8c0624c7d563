/*
 * Loads one user in a coroutine started by the constructor and switches a stacked layout from
 * spinner to error text or profile. The profile widgets do not exist until the fetch succeeds, so
 * their accessors give null before that. openReport connects a report dialog to m_submitting
 * through callbacks, which lets the flag outlast a single dialog. At most one such dialog is open
 * at a time.
 */
#include "screens/people/user_profile_page.h"

#include "components/animation/spinner.h"
#include "components/feedback/overlay_host.h"
#include "components/i18n/language_follower.h"
#include "components/text/plain_text.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/people/people_icons.h"
#include "screens/people/people_style.h"
#include "screens/people/profile_connection_action.h"
#include "screens/people/profile_header.h"
#include "screens/people/report_user_dialog.h"
#include "services/user_service.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

UserProfilePage::UserProfilePage(QString userId, PeopleContext people, QWidget *parent)
    : QWidget(parent)
    , m_people(std::move(people))
    , m_stack(new QStackedLayout(this))
    , m_spinner(new Spinner(this))
    , m_error(new PlainText(QString(), this))
{
    setObjectName(QStringLiteral("userProfilePage"));
    m_error->setObjectName(QStringLiteral("profileError"));
    m_error->setAlignment(Qt::AlignCenter);
    auto *ring = new QWidget(this);
    auto *ringLayout = new QVBoxLayout(ring);
    ringLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The first widget added to a stacked layout becomes the current one, so the ring shows
    // without being selected.
    m_stack->addWidget(ring);
    m_stack->addWidget(m_error);
    // Has to come last: a QCoro task runs at once up to its first wait, and without a user service
    // it reaches the error label before the constructor ends.
    spawn(fetch(std::move(userId)), QStringLiteral("UserProfilePage"));
}

// Takes the id by value, so that the text lives in the coroutine frame for as long as the call
// needs it.
QCoro::Task<> UserProfilePage::fetch(QString id)
{
    const AliveCheck alive(this);
    // Keeps the service alive during the wait, even if the page and its context go away.
    const std::shared_ptr<const UserService> users = m_people.users;
    // Stays empty both when there is no service and when the call throws, so both cases end in the
    // same error text.
    std::optional<PublicUser> user;
    try {
        if (users) {
            QCoro::Task<PublicUser> call = users->getUserById(id);
            user = co_await std::move(call);
        }
    } catch (...) {
        logFailure(QStringLiteral("UserProfilePage: fetching the user failed: "), std::current_exception());
    }
    // Nothing before this line touches the page after the wait; everything after it does.
    if (!alive)
        co_return;
    if (!user) {
        m_error->setText(appTexts().errors().local().loadingUser());
        m_stack->setCurrentWidget(m_error);
        co_return;
    }
    showUser(*user);
}

// Builds the profile and puts it on top of the stack. It adds new widgets each time, and fetch
// calls it once.
void UserProfilePage::showUser(const PublicUser &user)
{
    m_user = user;
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_content = new QWidget;
    scroll->setWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setSpacing(style::spacing::m);
    column->addWidget(new ProfileHeader(user, m_people.images, m_content));
    m_action = new ProfileConnectionAction(user, m_people, m_content);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    m_report = new QPushButton(m_content);
    m_report->setObjectName(QStringLiteral("profileReport"));
    m_report->setFlat(true);
    m_report->setCursor(Qt::PointingHandCursor);
    m_report->setIcon(QIcon(
        iconPixmap(peopleicons::flag, 20, QColor::fromRgba(peoplestyle::colour::reportFlag), devicePixelRatioF())));
    m_report->setFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
    m_report->setStyleSheet(QStringLiteral("QPushButton { color: #%1; border: none; padding: 8px 12px; }"
                                           "QPushButton:focus { text-decoration: underline; }")
                                .arg(style::colour::white & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    connect(m_report, &QPushButton::clicked, this, &UserProfilePage::openReport);
    column->addWidget(m_report, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_stack->addWidget(scroll);
    m_stack->setCurrentWidget(scroll);
    // Covers later language changes only, so the text is also set directly below. The leading
    // space sets it off from the flag icon.
    followLanguage(m_report, [this] { m_report->setText(u' ' + appTexts().reports().reportUser()); });
    m_report->setText(u' ' + appTexts().reports().reportUser());
    // Sent last, when user(), connectionAction() and reportButton() are all filled. A failed fetch
    // does not send it.
    emit loaded();
}

QString UserProfilePage::errorText() const
{
    // Gives text only while the error is the visible widget, so an empty result means loading or
    // loaded.
    return m_stack->currentWidget() == m_error ? m_error->text() : QString();
}

void UserProfilePage::openReport()
{
    // Needs a loaded user and no open dialog. m_dialog is a QPointer, so it turns null when the
    // dialog is deleted and the next click can open a new one.
    if (!m_user || m_dialog)
        return;
    // The callbacks may be called after the page has gone; then the getter answers false and the
    // setter does nothing.
    QPointer<UserProfilePage> page(this);
    ReportUserDialog::Busy busy{[page] { return page && page->m_submitting; },
                                [page](bool submitting) {
                                    if (page)
                                        page->setSubmitting(submitting);
                                }};
    m_dialog = new ReportUserDialog(*m_user, m_people, std::move(busy));
    OverlayHost::of(window()).openModal(m_dialog);
}

// The value is stored before the refresh, because refreshBusy reads it back through the getter. A
// dialog opened while an earlier report is still being sent finds true here.
void UserProfilePage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    if (m_dialog)
        m_dialog->refreshBusy();
}
