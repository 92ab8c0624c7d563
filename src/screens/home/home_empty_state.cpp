/*
 * Centres an icon, a text and a button, and sizes them by the window rather than by the widget
 * itself. Show and resize events both lead to applyWidth(), which renews the minimum height on
 * each call but restyles the children only when the window crosses the width threshold. m_wide
 * remembers the last choice; it starts at -1, which matches neither 0 nor 1, so the first call
 * styles everything.
 */
#include "screens/home/home_empty_state.h"

#include "components/buttons/new_match_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kWideIcon = 120;
constexpr int kNarrowIcon = 70;
constexpr int kWidePadding = 60;
constexpr int kNarrowPadding = 30;
constexpr int kWideText = 24;
constexpr int kNarrowText = 18;
constexpr int kTextGap = 30;
constexpr int kButtonGap = 50;
constexpr qreal kWideButton = 1.4;
// It fills at least the window's height less this.
constexpr int kWindowMargin = 150;

} // namespace

HomeEmptyState::HomeEmptyState(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_icon(new QLabel(this))
    , m_text(new PlainText({}, this))
    , m_button(new NewMatchButton(this))
{
    setObjectName(QStringLiteral("home_empty_state"));
    m_text->setObjectName(QStringLiteral("home_empty_text"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_text->setAlignment(Qt::AlignCenter);
    // This stretch and its twin at the end share the spare height, which keeps the group in the
    // middle when the minimum height exceeds the content.
    m_column->addStretch(1);
    m_column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_column->addSpacing(kTextGap);
    m_column->addWidget(m_text);
    m_column->addSpacing(kButtonGap);
    m_column->addWidget(m_button, 0, Qt::AlignHCenter);
    m_column->addStretch(1);
    connect(m_button, &QAbstractButton::clicked, this, &HomeEmptyState::newMatch);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    applyWidth();
}

void HomeEmptyState::retranslate()
{
    m_text->setText(appTexts().home().noMatchesFor());
    m_button->retranslate();
}

void HomeEmptyState::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the widget has no parent, window() is the widget itself. By the time it is shown it
    // may sit in a real window, so the sizes are taken again.
    applyWidth();
}

void HomeEmptyState::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void HomeEmptyState::applyWidth()
{
    const QWidget *top = window();
    const int windowWidth = top ? top->width() : width();
    // A window 900 px high gives a minimum of 750; one below 150 px would give a negative value,
    // hence the floor of 0.
    setMinimumHeight(qMax(0, (top ? top->height() : height()) - kWindowMargin));
    const int wide = windowWidth > style::size::wideThreshold ? 1 : 0;
    // Leaving here also stops a resize caused by the changes below from styling everything again.
    if (wide == m_wide)
        return;
    m_wide = wide;
    const int padding = wide ? kWidePadding : kNarrowPadding;
    m_column->setContentsMargins(padding, padding, padding, padding);
    const int icon = wide ? kWideIcon : kNarrowIcon;
    m_icon->setPixmap(
        iconPixmap(AppIcon::gamepadOutline, icon, style::withOpacity(style::colour::white, 0.24), devicePixelRatioF()));
    m_text->setTextFont(style::bodyFont(wide ? kWideText : kNarrowText, wide ? QFont::Bold : QFont::Normal));
    m_text->setColour(wide ? QColor::fromRgba(style::colour::white) : style::withOpacity(style::colour::white, 0.7));
    m_button->setScale(wide ? kWideButton : 1.0);
}
