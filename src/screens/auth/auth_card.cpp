/*
 * Places one content widget either across the whole area or inside a centred, bordered card with a
 * glow. cardRect() is the single source of the geometry: place() uses it for the content and
 * paintEvent() for the frame, so both agree after a resize or a switch of m_framed.
 */
#include "screens/auth/auth_card.h"

#include "components/style/app_style.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBorder = 1;
}

// The content must not be null. It becomes a child of the card, which then owns it; there is no
// layout, so place() sets its geometry.
AuthCard::AuthCard(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setObjectName(QStringLiteral("auth_card"));
    content->setParent(this);
}

void AuthCard::setFramed(bool framed)
{
    if (m_framed == framed)
        return;
    m_framed = framed;
    // The size hints depend on the mode, so the parent layout is told. The card's own size may
    // stay the same and bring no resize event, hence the direct call to place().
    updateGeometry();
    place();
    update();
}

QRect AuthCard::cardRect() const
{
    if (!m_framed)
        return rect();
    // A width of 1600 gives 1280 with 160 free on each side; 1000 gives 800, raised to 900; 800
    // stays 800, because the card is never wider than the widget.
    const int maxWidth = qBound(900, int(width() * 0.8), 1400);
    const int maxHeight = qBound(650, int(height() * 0.9), 900);
    const int w = qMin(width(), maxWidth);
    const int h = qMin(height(), qMax(maxHeight, 0));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

QSize AuthCard::sizeHint() const
{
    return m_framed ? QSize(1024, 720) : m_content->sizeHint();
}

QSize AuthCard::minimumSizeHint() const
{
    if (!m_framed)
        return m_content->minimumSizeHint();
    return {qMin(900, 640), qMax(m_content->minimumSizeHint().height(), 480)};
}

void AuthCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AuthCard::place()
{
    const QRect card = cardRect();
    // Leaves the one pixel border uncovered, since children paint over their parent.
    m_content->setGeometry(m_framed ? card.adjusted(kBorder, kBorder, -kBorder, -kBorder) : card);
}

void AuthCard::paintEvent(QPaintEvent *)
{
    if (!m_framed)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one pixel pen on pixel centres, so the straight edges stay
    // sharp.
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft glow under the card.
    for (int i = 6; i >= 1; --i) {
        // From 18 pixels out at opacity 0.012 to 3 pixels out at 0.072. The layers overlap, so the
        // glow is strongest next to the card; the radius grows with the distance to keep the
        // corners concentric.
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(style::colour::brandMiddle, 0.012 * (7 - i)));
        painter.drawRoundedRect(card.adjusted(-i * 3, -i * 3, i * 3, i * 3), style::radius::authCard + i * 3,
                                style::radius::authCard + i * 3);
    }
    painter.setBrush(QColor::fromRgba(style::colour::cardBackground));
    painter.setPen(QPen(QColor::fromRgba(style::colour::cardBorder), kBorder));
    painter.drawRoundedRect(card, style::radius::authCard, style::radius::authCard);
}
