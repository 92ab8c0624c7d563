/*
 * Draws a button by hand and derives its enabled state from two inputs, the stored action and the
 * loading flag. The setters for those inputs end in updateEnabled() and a repaint, and a click
 * reaches the action through the lambda connected in the constructor. Two clocks drive repaints:
 * the hover animation writes m_hover and the spinner announces its phase. paintEvent then reads
 * this state afresh and layers shadow, fill, wash, border, focus ring and finally spinner or
 * label.
 */
#include "components/buttons/outlined_button.h"

#include "components/animation/entry_fade.h"
#include "components/animation/spinner.h"
#include "components/style/app_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

OutlinedButton::OutlinedButton(const QString &label, int borderWidth, QWidget *parent)
    : QAbstractButton(parent)
    , m_borderWidth(borderWidth)
    , m_hoverAnimation(new QVariantAnimation(this))
    , m_spinner(new SpinnerClock(this))
{
    setText(label);
    setAccessibleName(label);
    setFont(style::bodyFont(style::fontSize::button, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hoverAnimation->setDuration(int(style::duration::hover.count()));
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
    connect(m_spinner, &SpinnerClock::phaseChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the action is tested here as well as through
        // the enabled state.
        if (m_onPressed && !m_loading)
            m_onPressed();
    });
    updateEnabled();
}

void OutlinedButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    update();
}

void OutlinedButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    updateEnabled();
    update();
}

void OutlinedButton::setLoadingState(bool loading)
{
    // An unchanged value stops here, so the spinner is not told to run again while it is already
    // running.
    if (m_loading == loading)
        return;
    m_loading = loading;
    m_spinner->setRunning(loading);
    updateEnabled();
    update();
}

void OutlinedButton::setFade(EntryFade *fade)
{
    // Only the pointer is kept; paintEvent reads its opacity at each paint, and null means fully
    // opaque.
    m_fade = fade;
}

void OutlinedButton::updateEnabled()
{
    // Recomputed from both inputs, so ending a load does not enable a button without an action. A
    // setEnabled() call from elsewhere lasts only until the next change of action or loading
    // state.
    setEnabled(m_onPressed && !m_loading);
}

QSize OutlinedButton::sizeHint() const
{
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * style::spacing::large;
    return {width, style::size::submitButtonHeight};
}

QSize OutlinedButton::minimumSizeHint() const
{
    return {style::spacing::large * 2, style::size::submitButtonHeight};
}

void OutlinedButton::animateHover(qreal to)
{
    // Starts from the present m_hover instead of a fixed end, so a reversal halfway does not jump:
    // leaving at 0.6 runs from 0.6 down to 0.
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(to);
    m_hoverAnimation->start();
}

void OutlinedButton::enterEvent(QEnterEvent *event)
{
    animateHover(1.0);
    QAbstractButton::enterEvent(event);
}

void OutlinedButton::leaveEvent(QEvent *event)
{
    animateHover(0.0);
    QAbstractButton::leaveEvent(event);
}

void OutlinedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fade)
        painter.setOpacity(m_fade->opacity());

    // At a height of 55 the box spans 1 to 52, and the lowest shadow, moved down by 3, ends
    // exactly at 55.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3); // room for the shadow
    const qreal radius = qMin(style::radius::button, box.height() / 2);

    // Elevation 2: a soft black shadow under the button.
    painter.setPen(Qt::NoPen);
    // Three stacked copies, 1, 2 and 3 pixels down with opacities 0.12, 0.085 and 0.05, darken
    // towards the box and so look blurred.
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(style::withOpacity(style::colour::black, 0.12 - i * 0.035));
        painter.drawRoundedRect(box.translated(0, 1 + i), radius, radius);
    }
    painter.setBrush(QColor::fromRgba(style::colour::background));
    painter.drawRoundedRect(box, radius, radius);

    // Hover and press wash in the foreground colour.
    const qreal wash = isDown() ? 0.16 : 0.08 * m_hover;
    if (wash > 0 && isEnabled()) {
        painter.setBrush(style::withOpacity(style::colour::blue, wash));
        painter.drawRoundedRect(box, radius, radius);
    }

    if (m_onPressed) {
        // A pen straddles its path, so moving in by half its width puts the outer edge of the
        // border on the box. The radius shrinks by the same amount to keep the corners concentric.
        // The test is on the action, not on isEnabled(), so the border stays during loading.
        const qreal w = m_borderWidth;
        painter.setPen(QPen(QColor::fromRgba(style::colour::blue), w));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
    }
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.85), 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = m_borderWidth + 3;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }

    if (m_loading) {
        const qreal side = style::size::spinner;
        const QRectF ring(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        paintSpinnerArc(painter, ring, m_spinner->phase(), Qt::white, 2.5);
        return;
    }
    painter.setFont(font());
    painter.setPen(isEnabled() ? QColor(Qt::white) : style::withOpacity(style::colour::white, 0.38));
    painter.drawText(box, Qt::AlignCenter, text());
}
