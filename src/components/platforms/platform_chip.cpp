/*
 * Draws a checkable chip whose look is mixed from two levels between 0 and 1, one for selection
 * and one for hover. A change of either state sets its flag and then calls animateTo(), which
 * moves both levels together and repaints on each step; painting reads the levels and not the
 * flags. The chip does not select itself when clicked: its owner has to call setSelected(), which
 * keeps the entry's flag and the button's checked state equal.
 */
#include "components/platforms/platform_chip.h"

#include "components/animation/entry_fade.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

namespace {

// Linear mix per channel, alpha included: t = 0 gives a and t = 1 gives b.
QColor blend(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

PlatformChip::PlatformChip(const PlatformDescriptor &entry, QRgb familyColour, QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(entry)
    , m_familyColour(familyColour)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("platform_chip_%1").arg(entry.id));
    setText(entry.name);
    setAccessibleName(entry.name);
    setToolTip(entry.name);
    setCheckable(true);
    setChecked(entry.selected);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The level starts at its final value, so a chip that is already selected appears that way
    // without an animation.
    m_selectedLevel = entry.selected ? 1 : 0;
    m_animation->setDuration(int(style::duration::chip.count()));
    // The animation runs from 0 to 1 as plain progress; animateTo() maps it onto both levels,
    // whatever values they start from.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &) { update(); });
}

void PlatformChip::setFade(EntryFade *fade)
{
    // The pointer is guarded: once the fade is destroyed it reads as null and the chip paints at
    // full opacity.
    m_fade = fade;
    if (fade)
        connect(fade, &EntryFade::opacityChanged, this, qOverload<>(&QWidget::update));
}

void PlatformChip::setSelected(bool selected)
{
    m_entry.selected = selected;
    setChecked(selected);
    animateTo();
}

// Starts from the levels as they are now, so an interrupted change turns round without a jump. If
// the pointer leaves when the hover level is 0.4, the level runs from 0.4 to 0 and is 0.2 at half
// progress.
void PlatformChip::animateTo()
{
    // Both levels move toward their targets over one short animation.
    const qreal fromSelected = m_selectedLevel;
    const qreal fromHover = m_hoverLevel;
    const qreal toSelected = m_entry.selected ? 1 : 0;
    const qreal toHover = m_hovered ? 1 : 0;
    m_animation->stop();
    // The handler holds the start and target values of one run. The previous one has to go first,
    // or handlers would pile up with every hover and selection and still write outdated levels.
    disconnect(m_animation, &QVariantAnimation::valueChanged, this, nullptr);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const qreal t = value.toReal();
        m_selectedLevel = fromSelected + (toSelected - fromSelected) * t;
        m_hoverLevel = fromHover + (toHover - fromHover) * t;
        update();
    });
    // With animations off, no valueChanged will arrive to move the levels, so they are set here.
    if (EntryFade::instant()) {
        m_selectedLevel = toSelected;
        m_hoverLevel = toHover;
        update();
        return;
    }
    m_animation->start();
}

QSize PlatformChip::sizeHint() const
{
    return {100, style::size::chipHeight};
}

void PlatformChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    animateTo();
    QAbstractButton::enterEvent(event);
}

void PlatformChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    animateTo();
    QAbstractButton::leaveEvent(event);
}

void PlatformChip::paintEvent(QPaintEvent *)
{
    using namespace style;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_fade)
        painter.setOpacity(m_fade->opacity());

    const qreal s = m_selectedLevel;
    const qreal h = m_hoverLevel;
    // Hover only changes the unselected end of each mix. Unselected, the fill's opacity goes from
    // 0.02 to 0.05 under the pointer; at s = 1 the family colour alone counts and hovering shows
    // no difference.
    const QColor background = blend(withOpacity(colour::white, 0.02 + 0.03 * h), withOpacity(m_familyColour, 0.12), s);
    const QColor border = blend(withOpacity(colour::white, 0.07 + 0.13 * h), withOpacity(m_familyColour, 0.8), s);
    const QColor content = blend(withOpacity(colour::white, 0.38 + 0.32 * h), withOpacity(m_familyColour, 0.9), s);

    const qreal w = 1.2;
    // Moved in by half the pen width, so the outline is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    painter.setPen(QPen(border, w));
    painter.setBrush(background);
    painter.drawRoundedRect(box, radius::chip, radius::chip);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(colour::white, 0.8), 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks by the same 3 px as the box, which keeps the focus outline parallel
        // to the border at the corners.
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), radius::chip - 3, radius::chip - 3);
    }

    // A font weight cannot be blended here, so it switches once, halfway through the selection
    // change.
    QFont font = bodyFont(fontSize::chip, s > 0.5 ? QFont::DemiBold : QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    const QFontMetricsF metrics(font);
    // Leaves 6 px on either side, matching the offset used when the lines are drawn.
    const qreal textWidth = box.width() - 12;
    // At most two lines, the second cut with an ellipsis.
    QStringList lines;
    {
        QTextLayout layout(m_entry.name, font);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (first.isValid()) {
            // The layout is used only to find where the first line breaks at this width;
            // everything after that break goes into the second line, whatever its length.
            first.setLineWidth(textWidth);
            lines << m_entry.name.mid(first.textStart(), first.textLength()).trimmed();
            const QString rest = m_entry.name.mid(first.textStart() + first.textLength()).trimmed();
            if (!rest.isEmpty())
                lines << metrics.elidedText(rest, Qt::ElideRight, textWidth);
        }
        layout.endLayout();
    }
    const qreal textHeight = lines.size() * metrics.height();
    const qreal iconSize = size::chipIcon;
    const qreal total = iconSize + spacing::s + textHeight;
    // Mark, gap and text are centred as one block, so a chip with a one-line name has its mark
    // lower than one with two lines.
    qreal y = box.center().y() - total / 2;
    const QPixmap mark = tintedSvg(m_entry.svgAsset, QSize(int(iconSize), int(iconSize)), content, devicePixelRatioF());
    painter.drawPixmap(QPointF(box.center().x() - iconSize / 2, y), mark);
    y += iconSize + spacing::s;
    painter.setFont(font);
    painter.setPen(content);
    for (const QString &line : lines) {
        painter.drawText(QRectF(box.left() + 6, y, textWidth, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += metrics.height();
    }
}
