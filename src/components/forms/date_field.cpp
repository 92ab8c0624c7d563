/*
 * Shows a date, with or without a time, in an outlined box and lets a popup picker change it.
 * Changes by the user, from the picker or the delete keys, go through setByUser(), which stores,
 * validates and then reports; setValue() only stores and redraws. The rule and the accessible
 * description both work on the string from text(), whose format follows the mode. Value, focus and
 * picker together decide whether the label floats, so updateLabel() runs after a change in one of
 * them.
 */
#include "components/forms/date_field.h"

#include "components/animation/entry_fade.h"
#include "components/forms/app_form.h"
#include "components/forms/date_picker_popup.h"
#include "components/forms/outlined_field.h"
#include "components/text/display_text.h"

#include <QKeyEvent>
#include <QPainter>

DateField::DateField(const QString &name, AppForm *form, QWidget *parent)
    : OutlinedFieldBase(parent)
    , m_name(name)
{
    setObjectName(name);
    m_picker = new DatePickerPopup(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(fade(), &EntryFade::opacityChanged, this, qOverload<>(&QWidget::update));
    connect(m_picker, &DatePickerPopup::chosen, this, [this](const QDateTime &moment) { setByUser(moment); });
    // The label may have floated only because the picker was open, so its place is worked out
    // again.
    connect(m_picker, &DatePickerPopup::dismissed, this, [this] {
        updateLabel();
        emit pickerDismissed();
    });
    if (form)
        form->add(this);
}

void DateField::setHint(const QString &hint)
{
    m_hint = hint;
    setAccessibleName(hint);
    m_picker->setAccessibleName(hint);
    update();
}

void DateField::setMode(Mode mode)
{
    m_mode = mode;
    m_picker->setWithTime(mode == Mode::dateTime);
    update();
}

void DateField::setRange(const QDateTime &first, const QDateTime &last)
{
    m_first = first;
    m_last = last;
    // Handed on to the picker; setValue() does not check a value against the range.
    m_picker->setRange(first, last);
}

void DateField::setValidator(validation::Rule rule)
{
    m_rule = std::move(rule);
    // A message already showing is worked out again under the new rule, while a field without one
    // is not flagged early.
    if (!errorText().isEmpty())
        validateField();
}

void DateField::setInitialValue(std::optional<QDateTime> value)
{
    m_initialValue = value;
    setValue(value);
}

void DateField::setValue(std::optional<QDateTime> value)
{
    // An invalid QDateTime counts as no value, so text() is empty and the label can rest.
    if (value && !value->isValid())
        value.reset();
    m_value = value;
    setAccessibleDescription(text());
    updateLabel();
    update();
}

void DateField::setByUser(std::optional<QDateTime> value)
{
    const QString before = text();
    setValue(value);
    // A choice is the user's interaction: the rule runs at once.
    validateField();
    // Compared as text: in date mode, moving from 10:00 to 18:00 on one day stores the new moment
    // but emits nothing.
    if (text() != before)
        emit changed(text());
}

QString DateField::text() const
{
    if (!m_value)
        return {};
    return m_value->toString(m_mode == Mode::dateTime ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                      : QStringLiteral("yyyy-MM-dd"));
}

bool DateField::validateField()
{
    const validation::Result failure = m_rule ? m_rule(text()) : std::nullopt;
    // Set on success too, which clears an earlier message. Without a rule the field passes.
    setError(failure);
    return !failure;
}

void DateField::resetField()
{
    setValue(m_initialValue);
    // Cleared without running the rule, so a reset field shows no message even if its initial
    // value would fail.
    setError(std::nullopt);
}

void DateField::openPicker()
{
    if (!isEnabled() || m_picker->isVisible())
        return;
    const QRectF box = boxRect();
    // The popup gets the box in screen coordinates, and a null QDateTime when there is no value.
    m_picker->open(QRect(mapToGlobal(box.topLeft().toPoint()), box.size().toSize()), m_value.value_or(QDateTime()));
    updateLabel();
}

bool DateField::pickerOpen() const
{
    return m_picker->isVisible();
}

void DateField::updateLabel()
{
    floatLabel(m_value || hasFocus() || m_picker->isVisible());
}

QRectF DateField::boxRect() const
{
    return outlinedfield::defaultBox(width());
}

QSize DateField::sizeHint() const
{
    return {240, heightFor(outlinedfield::boxHeight)};
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4: openPicker(); break;
    case Qt::Key_Down:
        // Down opens the picker only together with Alt; plain Down goes to the base class, which
        // leaves it for the parent.
        if (!alt) {
            QWidget::keyPressEvent(event);
            return;
        }
        openPicker();
        break;
    case Qt::Key_Delete:
    // Clearing counts as a choice by the user, so the rule runs at once on the empty text.
    case Qt::Key_Backspace: setByUser(std::nullopt); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void DateField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position())) {
        setFocus(Qt::MouseFocusReason);
        openPicker();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DateField::focusInEvent(QFocusEvent *event)
{
    updateLabel();
    update();
    QWidget::focusInEvent(event);
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    updateLabel();
    update();
    QWidget::focusOutEvent(event);
}

void DateField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beginPaint(painter);

    outlinedfield::Paint field = paintState(boxRect(), hasFocus() || m_picker->isVisible());
    // Radius-40 corners with the theme's own lines in every state.
    field.line = style::resolveFieldLine(style::dateFieldDecoration, field.state);
    field.label = m_hint;
    field.restingLabelX = outlinedfield::contentLeft(true);
    field.prefix = AppIcon::calendar;
    outlinedfield::paint(painter, field, width());

    if (m_value) {
        const QFont font = style::bodyFont(style::fontSize::field);
        painter.setFont(font);
        painter.setPen(field.state.disabled ? style::withOpacity(style::colour::white, 0.38)
                                            : QColor::fromRgba(style::colour::white));
        const qreal left = outlinedfield::contentLeft(true);
        const QRectF textBox(left, field.box.top(), field.box.right() - outlinedfield::textLeft - left,
                             field.box.height());
        // Elided to the text box, which ends textLeft before the field's right edge. displayText()
        // changes only the drawn copy, not what text() returns.
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(displayText(text()), Qt::ElideRight, int(textBox.width())));
    }
}
