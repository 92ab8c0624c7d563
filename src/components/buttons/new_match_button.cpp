/*
 * Paints a bolt icon and a translated label, centred together inside a rounded outline. Base
 * measures are multiplied by m_scale both in sizeHint and in paintEvent, so the two must change
 * together. The label comes from the application texts through retranslate, which runs at
 * construction and is also handed to followLanguage. Changes of text or scale announce new
 * geometry, since the fixed size policy makes the hint the button's size in a layout.
 */
#include "components/buttons/new_match_button.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr QRgb kOutline = 0xFF40C4FF;
constexpr QRgb kBolt = 0xFFFFF27E;
constexpr int kLabelSize = 16;
constexpr int kIcon = 22;
constexpr int kGap = 8;
constexpr int kPadX = 22;
constexpr int kPadY = 12;
constexpr qreal kRadius = 12;

} // namespace

NewMatchButton::NewMatchButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("new_match_button"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void NewMatchButton::setScale(qreal scale)
{
    // An unchanged scale costs no new layout, so callers may set it on every resize.
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    updateGeometry();
    update();
}

void NewMatchButton::retranslate()
{
    setText(appTexts().header().match());
    setAccessibleName(text());
    updateGeometry();
}

QFont NewMatchButton::labelFont() const
{
    // Measuring and painting both take the font from here, which keeps the hint and the drawn
    // label in step.
    return style::bodyFont(qRound(kLabelSize * m_scale), QFont::DemiBold);
}

QSize NewMatchButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // At scale 1 this is 22 + 8 + 44 = 74 px plus the label; at scale 2 it is 148 px plus the
    // label in its larger font.
    const qreal width = (kIcon + kGap + 2 * kPadX) * m_scale + metrics.horizontalAdvance(text());
    const qreal height = qMax(kIcon * m_scale, metrics.height()) + 2 * kPadY * m_scale;
    // Rounded up, as cutting off a fraction could leave the label short of room.
    return {qCeil(width), qCeil(height)};
}

void NewMatchButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void NewMatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Pointer, focus and press share one look: a thicker outline and a faint fill.
    const bool lit = underMouse() || hasFocus() || isDown();
    painter.setPen(QPen(QColor::fromRgba(kOutline), lit ? 2.0 : 1.5));
    painter.setBrush(lit ? style::withOpacity(kOutline, 0.12) : QColor(Qt::transparent));
    painter.drawRoundedRect(box, kRadius * m_scale, kRadius * m_scale);
    const QFontMetricsF metrics(labelFont());
    const qreal icon = kIcon * m_scale;
    const qreal content = icon + kGap * m_scale + metrics.horizontalAdvance(text());
    // Icon, gap and label are centred as one group: at scale 1 a 90 px label makes 120 px, so with
    // the centre at 100 the icon starts at 40 and the label at 70.
    const qreal left = box.center().x() - content / 2;
    paintIcon(painter, QRectF(left, box.center().y() - icon / 2, icon, icon), AppIcon::bolt, QColor::fromRgba(kBolt));
    painter.setFont(labelFont());
    painter.setPen(QColor::fromRgba(style::colour::white));
    painter.drawText(QRectF(left + icon + kGap * m_scale, box.top(), box.right(), box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
