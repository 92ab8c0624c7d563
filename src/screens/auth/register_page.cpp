/*
 * Joins the account form and the platform step in a two-page pager and guards the way between them
 * with a flag for the whole process. The form sets or clears the flag through a callback, and the
 * pager's page signal reads it to turn back a swipe that comes too early. Both steps work on the
 * page's own request: the form fills in the account data and the platform step adds the selection
 * and sends it. The layout switches between narrow and wide as the page is resized.
 */
#include "screens/auth/register_page.h"

#include "components/animation/entry_fade.h"
#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/auth/auth_card.h"
#include "screens/auth/brand_panel.h"
#include "screens/auth/register_form.h"
#include "screens/auth/register_platforms_step.h"
#include "screens/auth/two_page_pager.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
// Kept outside the page, so it outlasts any single page object; the page clears it both when it is
// built and when it is destroyed.
bool g_accountStepPassed = false;
}

bool accountStepPassed()
{
    return g_accountStepPassed;
}

void setAccountStepPassed(bool passed)
{
    g_accountStepPassed = passed;
}

RegisterPage::RegisterPage(const AuthPageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("register_page"));
    // A new page starts with an empty request, so a pass left over from an earlier page must not
    // count for it.
    setAccountStepPassed(false);

    // Page 1: the brand panel (wide only) and the account form.
    auto *accountPage = new QWidget;
    accountPage->setObjectName(QStringLiteral("register_account_page"));
    auto *accountRow = new QHBoxLayout(accountPage);
    accountRow->setContentsMargins(0, 0, 0, 0);
    accountRow->setSpacing(0);
    m_brand = new BrandPanel;
    accountRow->addWidget(m_brand, 5);
    auto *formScroll = new QScrollArea;
    formScroll->setObjectName(QStringLiteral("register_form_scroll"));
    formScroll->setFrameShape(QFrame::NoFrame);
    formScroll->setWidgetResizable(true);
    formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    formScroll->setFocusPolicy(Qt::NoFocus);
    auto *formHolder = new QWidget;
    m_formColumn = new QVBoxLayout(formHolder);
    m_formColumn->setSpacing(0);
    m_topSpace = new QWidget;
    // The second callback reads m_pager when it is called, not now. The pager is created further
    // down and exists by the time a check can pass.
    m_form = new RegisterForm(
        context, &m_request, [](bool passed) { setAccountStepPassed(passed); },
        [this] { m_pager->animateToPage(1, style::duration::stepSlide); });
    // The stretches above and below centre the form when the viewport is taller than the content.
    // This relies on the scroll area resizing its widget to fill the viewport.
    m_formColumn->addStretch(1);
    m_formColumn->addWidget(m_topSpace);
    m_formColumn->addWidget(m_form);
    m_formColumn->addStretch(1);
    formScroll->setWidget(formHolder);
    accountRow->addWidget(formScroll, 6);

    // Page 2: back, then the platforms.
    auto *platformsPage = new QWidget;
    platformsPage->setObjectName(QStringLiteral("register_platforms_page"));
    m_platformColumn = new QVBoxLayout(platformsPage);
    m_platformColumn->setSpacing(0);
    m_back = new IconButton(AppIcon::arrowBack);
    m_back->setObjectName(QStringLiteral("register_back"));
    m_back->setIconSize(24);
    connect(m_back, &QAbstractButton::clicked, this, &RegisterPage::backToAccount);
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(style::spacing::s, style::spacing::m, 0, 0);
    backRow->addWidget(m_back);
    backRow->addStretch(1);
    m_platformColumn->addLayout(backRow);
    m_platformColumn->addSpacing(style::spacing::m);
    auto *stepScroll = new QScrollArea;
    stepScroll->setObjectName(QStringLiteral("register_platforms_scroll"));
    stepScroll->setFrameShape(QFrame::NoFrame);
    stepScroll->setWidgetResizable(true);
    stepScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stepScroll->setFocusPolicy(Qt::NoFocus);
    m_platforms = new RegisterPlatformsStep(context, &m_request);
    stepScroll->setWidget(m_platforms);
    m_platformColumn->addWidget(stepScroll, 1);

    m_pager = new TwoPagePager(accountPage, platformsPage);
    // If page 1 is reached with the flag false, the pager slides back to page 0. A swipe back
    // leaves the flag alone, so after a pass the user may swipe forward again until a field is
    // edited.
    connect(m_pager, &TwoPagePager::pageChanged, this, [this](int page) {
        // A swipe may not show the platforms before the check has passed.
        if (page != 0 && !accountStepPassed())
            m_pager->animateToPage(0, style::duration::pageSlide);
    });
    fadeInContainer(accountPage, 500ms);
    m_card = new AuthCard(m_pager, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // Called directly because m_wide starts as true and the narrow margins, frame and swipe
    // setting have to be applied once. It touches widgets from both pages and the card, so it must
    // come after all of them are made.
    setWide(false);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

RegisterPage::~RegisterPage()
{
    setAccountStepPassed(false);
}

void RegisterPage::retranslate()
{
    m_back->setDescription(appTexts().general().back());
}

void RegisterPage::backToAccount()
{
    // Unlike a swipe back, the button also clears the pass, so the account has to be checked again
    // before the platforms can be shown.
    setAccountStepPassed(false);
    m_pager->animateToPage(0, style::duration::pageSlide);
}

void RegisterPage::setWide(bool wide)
{
    m_wide = wide;
    m_card->setFramed(wide);
    m_brand->setVisible(wide);
    // Swiping works in the narrow layout only; a wide page moves through the form's submit and the
    // back button.
    m_pager->setSwipeEnabled(!wide);
    const int padding = wide ? style::spacing::page : style::spacing::s;
    m_formColumn->setContentsMargins(padding, padding, padding, padding);
    m_topSpace->setFixedHeight(wide ? 0 : style::spacing::xl);
    const int platformPadding = wide ? style::spacing::page : 0;
    m_platformColumn->setContentsMargins(platformPadding, platformPadding, platformPadding, platformPadding);
}

void RegisterPage::resizeEvent(QResizeEvent *event)
{
    // A width equal to the threshold is still narrow. The new size is compared with the current
    // mode so that the layout is rebuilt only when the threshold is crossed, not on every resize
    // step.
    const bool wide = event->size().width() > style::size::wideThreshold;
    if (wide != m_wide)
        setWide(wide);
    QWidget::resizeEvent(event);
}
