/*
 * Builds the sign-in page once and rearranges the same widgets for narrow and wide areas.
 * resizeEvent() compares the width with the threshold and calls setWide() on a change, which
 * switches the card's frame, the brand panel and the paddings. The texts come from retranslate(),
 * and the links navigate through the functions in the context.
 */
#include "screens/auth/login_page.h"

#include "components/buttons/link_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/animated_title.h"
#include "components/text/plain_text.h"
#include "models/route_names.h"
#include "screens/auth/auth_card.h"
#include "screens/auth/brand_panel.h"
#include "screens/auth/login_form.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The label starts empty; retranslate() fills it in.
LinkButton *blueLink(QWidget *parent, const char *name)
{
    auto *link = new LinkButton({}, style::plainTextButtonStyle, parent);
    link->setObjectName(QString::fromLatin1(name));
    link->setTextFont(style::bodyFont(style::fontSize::body, QFont::Bold));
    link->setTextColour(QColor::fromRgba(style::colour::blue));
    return link;
}

} // namespace

// The widgets start without a parent and are adopted when their layouts are installed or they are
// added to them, which also settles who deletes them.
LoginPage::LoginPage(const AuthPageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_content(new QWidget)
    , m_topSpace(new QWidget)
    , m_title(new AnimatedTitle)
    , m_form(new LoginForm(context))
    , m_forgot(blueLink(nullptr, "login_forgot_password"))
    , m_noAccount(new PlainText)
    , m_registerLink(blueLink(nullptr, "login_register"))
{
    setObjectName(QStringLiteral("login_page"));
    m_title->setObjectName(QStringLiteral("login_title"));
    // The fades start 50 ms apart, so the lines below the form appear one after the other.
    m_forgot->setFadeIn(350ms);
    m_noAccount->setFadeIn(400ms);
    m_noAccount->setWordWrap(false);
    m_noAccount->setColour(style::withOpacity(style::colour::white, 0.8));
    m_noAccount->setTextFont(style::bodyFont(style::fontSize::body));
    m_registerLink->setFadeIn(450ms);
    connect(m_forgot, &QAbstractButton::clicked, this, [this] {
        // Pushed on top of this page, so that going back can return here; registration below uses
        // goNamed instead. An empty function makes the click do nothing.
        if (m_context.navigation.pushNamed)
            m_context.navigation.pushNamed(QString::fromLatin1(routes::names::recoverPassword));
    });
    connect(m_registerLink, &QAbstractButton::clicked, this, [this] {
        if (m_context.navigation.goNamed)
            m_context.navigation.goNamed(QString::fromLatin1(routes::names::registerPage));
    });

    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(0);
    // This stretch and the one at the end share the spare height and keep the column centred
    // vertically.
    m_contentLayout->addStretch(1);
    m_contentLayout->addWidget(m_topSpace);
    m_contentLayout->addWidget(m_title);
    m_contentLayout->addSpacing(style::spacing::section);
    m_contentLayout->addWidget(m_form);
    m_contentLayout->addSpacing(style::spacing::section);
    m_contentLayout->addWidget(m_forgot, 0, Qt::AlignHCenter);
    m_contentLayout->addSpacing(style::spacing::section);
    auto *registerRow = new QHBoxLayout;
    registerRow->setSpacing(style::spacing::xs);
    registerRow->addStretch(1);
    registerRow->addWidget(m_noAccount);
    registerRow->addWidget(m_registerLink);
    registerRow->addStretch(1);
    m_contentLayout->addLayout(registerRow);
    m_contentLayout->addStretch(1);

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("login_row"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_brand = new BrandPanel;
    // The columns share the width 5 to 6, for example 500 and 600 of 1100. While the brand panel
    // is hidden it takes no space and the content gets the full width.
    rowLayout->addWidget(m_brand, 5);
    rowLayout->addWidget(m_content, 6);
    m_card = new AuthCard(row, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // Needed even though narrow is the plain case: AuthCard starts out framed, and the paddings
    // have not been set yet. It uses the card, the brand panel and the content layout, so it must
    // follow their creation.
    setWide(false);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void LoginPage::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_title->setText(texts.login().welcome());
    m_forgot->setLabel(texts.login().forgotPassword());
    m_noAccount->setText(texts.login().subtitle());
    m_registerLink->setLabel(texts.login().subRegister());
}

void LoginPage::setWide(bool wide)
{
    m_wide = wide;
    m_card->setFramed(wide);
    m_brand->setVisible(wide);
    const int padding = wide ? style::spacing::page : style::spacing::s;
    m_contentLayout->setContentsMargins(padding, padding, padding, padding);
    // In the narrow layout the title gets extra room above it; in the card the larger padding does
    // that.
    m_topSpace->setFixedHeight(wide ? 0 : style::spacing::xl);
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    // Measures the page itself, not the window. A width exactly at the threshold counts as narrow.
    const bool wide = event->size().width() > style::size::wideThreshold;
    // Acts on a change of mode alone, so ordinary resizing does not set margins and visibility
    // again and trigger needless layout work.
    if (wide != m_wide)
        setWide(wide);
    QWidget::resizeEvent(event);
}
