/*
 * Draws the row by hand instead of using a stock button look: a red glyph that stays put and, once
 * setExpanded(true) has run, a label beside it. Hover, press, focus and expansion are all read in
 * paintEvent, so a state change here only stores its flag and calls update(). The label lives in
 * the button's own text(), which retranslate() refills after the callback given to followLanguage.
 */
#include "screens/layout/logout_row.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "screens/layout/layout_style.h"

#include <QPainter>

namespace {
constexpr int kHeight = 56;
} // namespace

LogoutRow::LogoutRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("sideBarLogout"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void LogoutRow::retranslate()
{
    const QString label = appTexts().header().logout();
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    update();
}

void LogoutRow::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    update();
}

QSize LogoutRow::sizeHint() const
{
    // The width is only a hint, since the Expanding policy lets the row grow with the bar; the
    // Fixed vertical policy makes 56 px the actual height.
    return {layoutstyle::size::sideBarCollapsed, kHeight};
}

void LogoutRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LogoutRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LogoutRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box
        = QRectF(rect()).adjusted(style::spacing::xs, style::spacing::xs, -style::spacing::xs, -style::spacing::xs);
    if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(style::colour::red, isDown() ? 0.16 : 0.1));
        painter.drawRoundedRect(box, 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.8), 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
    }
    const qreal size = layoutstyle::size::navIcon;
    // Centred in the collapsed width, (80 - 24) / 2 = 28 px, and not in width(), so the icon does
    // not slide while the bar widens.
    const qreal left = (layoutstyle::size::sideBarCollapsed - size) / 2;
    const QRectF glyph(left, (height() - size) / 2, size, size);
    paintIcon(painter, glyph, AppIcon::powerSettings, QColor::fromRgba(style::colour::red));
    if (!m_expanded)
        return;
    // Lined up with the labels of the navigation items.
    const qreal labelLeft
        = layoutstyle::size::sideBarCollapsed / 2.0 + style::size::navIconBox / 2.0 + style::spacing::sm;
    // Below labelLeft plus the right margin the difference would be negative, so it is held at 0.
    // The clip then cuts the text at the bar's edge.
    const QRectF label(labelLeft, 0, qMax(0.0, width() - labelLeft - style::spacing::ml), height());
    painter.setClipRect(label);
    painter.setPen(QColor::fromRgba(style::colour::white));
    painter.setFont(style::bodyFont(style::fontSize::body, QFont::Medium));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
