/*
 * Creates the welcome page's widgets once and arranges them either in a column or in a row of two
 * halves. applyLayout() replaces only the layout inside m_content, so the same widgets move
 * between the two forms. resizeEvent() picks the form from the width, then sets the outer margins
 * and places the language menu, which belongs to no layout. retranslate() fills the texts at the
 * end of construction and again when the language changes.
 */
#include "screens/auth/welcome_page.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/buttons/link_button.h"
#include "components/i18n/language_follower.h"
#include "components/media/rotating_logo.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "models/route_names.h"
#include "screens/auth/language_menu.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace {

// The brand is set once in the constructor and is the same in every language; retranslate() leaves
// it alone.
const QString kBrand = QStringLiteral("TERVALIN");
constexpr int kWideMaxWidth = 1200;

void clearLayout(QWidget *widget)
{
    // Deleting a layout keeps the widgets it arranged; they are re-arranged next.
    delete widget->layout();
}

} // namespace

// The logo, texts and buttons are created without a parent and become children of m_content when
// applyLayout() puts them into its layouts.
WelcomePage::WelcomePage(AuthNavigation navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_logo(new RotatingLogo)
    , m_brand(new PlainText(kBrand))
    , m_title(new PlainText)
    , m_subtitle(new PlainText)
    , m_login(new LinkButton({}, style::welcomeLoginButtonStyle))
    , m_register(new LinkButton({}, style::welcomeRegisterButtonStyle))
    , m_languageMenu(new LanguageMenu(this))
    , m_content(new QWidget(this))
{
    setObjectName(QStringLiteral("welcome_page"));
    m_brand->setObjectName(QStringLiteral("welcome_brand"));
    m_title->setObjectName(QStringLiteral("welcome_title"));
    markAsHeading(m_title);
    m_subtitle->setObjectName(QStringLiteral("welcome_subtitle"));
    m_login->setObjectName(QStringLiteral("welcome_login"));
    m_register->setObjectName(QStringLiteral("welcome_register"));
    m_content->setObjectName(QStringLiteral("welcome_content"));

    m_subtitle->setColour(style::withOpacity(style::colour::white, 0.7));
    m_subtitle->setTextFont(style::bodyFont(style::fontSize::body + 2));
    for (LinkButton *button : {m_login, m_register}) {
        button->setTextFont(style::bodyFont(style::fontSize::body + 2, QFont::DemiBold));
        button->setTextColour(Qt::white);
    }
    connect(m_login, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws; in that case a
        // click does nothing.
        if (m_navigation.push)
            m_navigation.push(QString::fromLatin1(routes::login));
    });
    connect(m_register, &QAbstractButton::clicked, this, [this] {
        if (m_navigation.push)
            m_navigation.push(QString::fromLatin1(routes::registerPage));
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(style::spacing::xxl, style::spacing::xxl + 40, style::spacing::xxl, style::spacing::xxl);
    outer->addWidget(m_content);
    // The window is never narrower than the wide layout's threshold: laid out wide from the
    // start, its first size changes nothing, and no narrow fonts are made and measured for it.
    applyLayout(true);
    // m_content is created after the menu and would otherwise lie above it, taking the clicks
    // where the two overlap.
    m_languageMenu->raise();
    // Tab order can only be set between widgets of one window, so this has to come after
    // applyLayout() has given the buttons their parent.
    setTabOrder(m_login, m_register);
    // The menu's inner button is found by its object name, so a change of that name must be made
    // here too.
    setTabOrder(m_register, m_languageMenu->findChild<QWidget *>(QStringLiteral("language_button")));
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void WelcomePage::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_title->setText(texts.presentation().title());
    m_subtitle->setText(texts.presentation().subtitle());
    m_login->setLabel(texts.header().login());
    m_register->setLabel(texts.header().register_());
}

void WelcomePage::applyLayout(bool wide)
{
    // m_wide starts out false, so without m_laidOut a first call for the narrow form would look
    // already done and leave the page without a layout.
    if (m_laidOut && wide == m_wide)
        return;
    m_laidOut = true;
    m_wide = wide;
    // A widget takes no second layout while it still has one, so the old one must go before the
    // new one is created. On the first call there is none, and deleting null does nothing.
    clearLayout(m_content);

    QFont brand = style::displayFont(wide ? style::fontSize::brandWide : style::fontSize::brand);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, wide ? 6 : 4);
    m_brand->setTextFont(brand);
    m_title->setTextFont(style::bodyFont(
        wide ? style::fontSize::presentationTitleWide : style::fontSize::presentationTitle, QFont::Bold));
    const Qt::Alignment textAlignment = wide ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    for (PlainText *text : {m_brand, m_title, m_subtitle})
        text->setAlignment(textAlignment);

    if (!wide) {
        auto *column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(style::spacing::l);
        column->addStretch(1);
        column->addWidget(m_logo, 0, Qt::AlignHCenter);
        column->addSpacing(style::spacing::s);
        column->addWidget(m_brand);
        column->addWidget(m_title);
        column->addWidget(m_subtitle);
        column->addSpacing(style::spacing::m);
        column->addWidget(m_login);
        column->addWidget(m_register);
        column->addStretch(1);
        // Both branches set the size policies, because the buttons outlive the layout and would
        // otherwise keep those of the previous form.
        m_login->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_register->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return;
    }

    // Wide: texts and buttons on the left (6 of 11), the logo on the right (5 of 11).
    auto *centre = new QHBoxLayout(m_content);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(style::spacing::xxl);
    auto *left = new QVBoxLayout;
    left->setSpacing(style::spacing::l);
    left->addStretch(1);
    left->addWidget(m_brand);
    left->addWidget(m_title);
    left->addWidget(m_subtitle);
    left->addSpacing(style::spacing::xl);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style::spacing::l);
    m_login->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_register->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttons->addWidget(m_login);
    buttons->addWidget(m_register);
    buttons->addStretch(1);
    left->addLayout(buttons);
    left->addStretch(1);
    row->addLayout(left, 6);
    auto *right = new QVBoxLayout;
    right->addStretch(1);
    right->addWidget(m_logo, 0, Qt::AlignCenter);
    right->addStretch(1);
    row->addLayout(right, 5);
    centre->addStretch(1);
    // The stretch of 100 against 1 on each side leaves the row nearly the whole width; the 1200
    // limit comes from the margins set in resizeEvent().
    centre->addLayout(row, 100);
    centre->addStretch(1);
}

void WelcomePage::resizeEvent(QResizeEvent *event)
{
    // Has to run first: the margins below depend on the m_wide it sets.
    applyLayout(event->size().width() > style::size::wideThreshold);
    // The wide row is at most 1200 wide, centred.
    if (auto *box = qobject_cast<QBoxLayout *>(layout())) {
        // With 1400 left between the normal margins, spare is 200 and each side gains 100; at 1200
        // or less it is 0 and the margins stay as they are.
        const int spare = qMax(0, event->size().width() - 2 * style::spacing::xxl - kWideMaxWidth);
        box->setContentsMargins(style::spacing::xxl + (m_wide ? spare / 2 : 0), style::spacing::xxl + 40,
                                style::spacing::xxl + (m_wide ? spare / 2 : 0), style::spacing::xxl);
    }
    const QSize menu = m_languageMenu->sizeHint();
    // Pins the menu to the top-right corner at its preferred size; this has to be worked out again
    // at each resize, as no layout does it.
    m_languageMenu->setGeometry(event->size().width() - menu.width() - style::spacing::l, style::spacing::l,
                                menu.width(), menu.height());
    QWidget::resizeEvent(event);
}
