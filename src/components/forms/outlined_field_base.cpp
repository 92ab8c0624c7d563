/*
 * Keeps the state that outlined fields share and hands it to their painting. Setters and event
 * handlers change the error, the hover and the label's float and then ask for a repaint; a
 * subclass paints by calling beginPaint for the painter and paintState for a snapshot of that
 * state. The label's float is written by an animation straight into the member, and the two free
 * functions at the end offer the same mechanism for other painted values.
 */
#include "components/forms/outlined_field_base.h"

#include "components/animation/entry_fade.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

OutlinedFieldBase::OutlinedFieldBase(QWidget *parent)
    : QWidget(parent)
    , m_labelAnimation(outlinedfield::valueAnimation(this, m_labelFloat))
    , m_fade(new EntryFade(this, style::duration::fieldDelay))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool OutlinedFieldBase::setError(std::optional<QString> error)
{
    // No value and an empty string both mean "no error", so either one clears the message.
    const QString message = error.value_or(QString());
    if (message == m_error)
        return false;
    // heightFor only asks whether there is a message, so replacing one text by another needs a
    // repaint but no new layout.
    const bool heightChanges = message.isEmpty() != m_error.isEmpty();
    m_error = message;
    if (heightChanges)
        updateGeometry();
    update();
    return true;
}

void OutlinedFieldBase::floatLabel(bool floated, bool animated)
{
    outlinedfield::animateTo(m_labelAnimation, m_labelFloat, floated ? 1.0 : 0.0, animated);
}

QSize OutlinedFieldBase::minimumSizeHint() const
{
    return {160, sizeHint().height()};
}

int OutlinedFieldBase::heightFor(int boxHeight) const
{
    return outlinedfield::topMargin + boxHeight + (m_error.isEmpty() ? 0 : outlinedfield::errorHeight);
}

outlinedfield::Paint OutlinedFieldBase::paintState(const QRectF &box, bool focused) const
{
    outlinedfield::Paint field;
    field.box = box;
    field.state = style::FieldState{focused, m_hovered, !m_error.isEmpty(), !isEnabled()};
    field.labelFloat = m_labelFloat;
    field.error = m_error;
    return field;
}

void OutlinedFieldBase::beginPaint(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_fade->opacity());
}

void OutlinedFieldBase::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void OutlinedFieldBase::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void OutlinedFieldBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

namespace outlinedfield {

// The animation writes through the captured reference, so value must live as long as field; a
// member of the field does.
QVariantAnimation *valueAnimation(QWidget *field, qreal &value)
{
    auto *animation = new QVariantAnimation(field);
    animation->setDuration(int(style::duration::fieldState.count()));
    animation->setEasingCurve(style::easeOut());
    QObject::connect(animation, &QVariantAnimation::valueChanged, field, [field, &value](const QVariant &now) {
        value = now.toReal();
        field->update();
    });
    return animation;
}

void animateTo(QVariantAnimation *animation, qreal &value, qreal target, bool animated)
{
    // The 1 is added because qFuzzyCompare is relative and useless against 0. A running animation
    // is never skipped: it may have just left 0 for 1 when 0 is asked for again.
    if (qFuzzyCompare(target + 1, value + 1) && animation->state() != QAbstractAnimation::Running)
        return;
    // Stopped before the value is set, or its next tick would overwrite the target.
    animation->stop();
    if (!animated || EntryFade::instant()) {
        value = target;
        if (auto *field = qobject_cast<QWidget *>(animation->parent()))
            field->update();
        return;
    }
    // Starting from the present value avoids a jump: a label turned back at 0.4 runs from 0.4 to
    // 0.
    animation->setStartValue(value);
    animation->setEndValue(target);
    animation->start();
}

} // namespace outlinedfield
