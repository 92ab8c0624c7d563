/*
 * A form field that shows one chosen item and opens a DropdownMenu to change it. The menu's
 * chosen() signal and the arrow keys meet in choose(), which stores the index, runs the rule and
 * emits changed(), while setValue() sets the choice from code without either. The state rests on
 * m_current, an index into m_items or -1 for none, which value(), currentText() and the painting
 * all read. Focus, the choice and the open menu together decide whether the label floats and which
 * way the arrow points.
 */
#include "components/forms/dropdown_form_field.h"

#include "components/animation/entry_fade.h"
#include "components/forms/app_form.h"
#include "components/forms/dropdown_menu.h"
#include "components/forms/outlined_field.h"
#include "components/text/display_text.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kArrowSize = 24;

} // namespace

DropdownFormField::DropdownFormField(const QString &name, AppForm *form, QWidget *parent)
    : OutlinedFieldBase(parent)
    , m_name(name)
    , m_arrowAnimation(outlinedfield::valueAnimation(this, m_arrowTurn))
{
    // The name is set before the menu is made, because the menu builds its own from it: "country"
    // gives "country_menu".
    setObjectName(name);
    m_menu = new DropdownMenu(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(fade(), &EntryFade::opacityChanged, this, qOverload<>(&QWidget::update));
    connect(m_menu, &DropdownMenu::chosen, this, &DropdownFormField::choose);
    // Runs whenever the list closes, and before chosen() when an item was picked, so m_current is
    // still the old choice here. The focus goes back to the field unless the field itself has been
    // hidden.
    connect(m_menu, &DropdownMenu::closed, this, [this] {
        animateTo(m_current >= 0 || hasFocus(), 0);
        if (isVisible())
            setFocus(Qt::PopupFocusReason);
    });
    // Without a form the field works alone, and its owner calls validateField() and resetField().
    if (form)
        form->add(this);
}

void DropdownFormField::setLabel(const QString &label)
{
    m_label = label;
    // The menu copies this name each time it opens, so the label names the list too.
    setAccessibleName(label);
    update();
}

void DropdownFormField::setPrefixIcon(std::optional<AppIcon> icon)
{
    m_prefix = icon;
    update();
}

void DropdownFormField::setItems(const QList<DropdownItem> &items)
{
    // Read before the items are replaced, since value() looks up m_current in the old list. With b
    // chosen from a, b, a new list b, c moves the index from 1 to 0; if b is gone, nothing is
    // chosen.
    const QVariant chosen = value();
    m_items = items;
    m_menu->setItems(items);
    m_current = chosen.isValid() ? indexOf(chosen) : -1;
    // Passing the present m_arrowTurn as the target leaves the arrow where it stands.
    animateTo(m_current >= 0 || hasFocus() ? 1 : 0, m_arrowTurn);
    update();
}

void DropdownFormField::setInitialValue(const QVariant &value)
{
    m_initialValue = value;
    setValue(value);
}

void DropdownFormField::setValidator(validation::ChoiceRule rule)
{
    // The new rule is not run while no message is shown, so setting up a form does not mark
    // untouched fields as wrong.
    m_rule = std::move(rule);
    // A message already shown follows the new rule (a language change, say).
    if (!errorText().isEmpty())
        validateField();
}

QVariant DropdownFormField::value() const
{
    // Relies on m_current being -1 or a valid index; an invalid QVariant stands for no choice.
    return m_current >= 0 ? m_items.at(m_current).value : QVariant();
}

void DropdownFormField::setValue(const QVariant &value)
{
    // A value that no item has clears the choice. The rule is not run and changed() is not
    // emitted, so code can set the value without setting off its own listeners.
    m_current = value.isValid() ? indexOf(value) : -1;
    animateTo(m_current >= 0 || hasFocus() ? 1 : 0, m_arrowTurn);
    setAccessibleDescription(currentText());
    update();
}

QString DropdownFormField::currentText() const
{
    return m_current >= 0 ? m_items.at(m_current).text : QString();
}

int DropdownFormField::indexOf(const QVariant &value) const
{
    // If two items share a value, the first one is found.
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items.at(index).value == value)
            return index;
    }
    return -1;
}

void DropdownFormField::choose(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Picking the same item again still runs the rule, so an unmet one shows its message, but
    // changed() is not emitted.
    const bool changes = index != m_current;
    m_current = index;
    setAccessibleDescription(currentText());
    // Choosing is the user's interaction: the rule runs at once.
    validateField();
    update();
    if (changes)
        emit changed(value());
}

bool DropdownFormField::validateField()
{
    // An empty result means the value passes; a field without a rule passes too.
    const validation::Result failure = m_rule ? m_rule(value()) : std::nullopt;
    setError(failure);
    return !failure;
}

void DropdownFormField::resetField()
{
    setValue(m_initialValue);
    // Clears the message that a previous check may have left, as setValue() does not touch it.
    setError(std::nullopt);
}

void DropdownFormField::openMenu()
{
    if (m_items.isEmpty() || !isEnabled() || m_menu->isVisible())
        return;
    const QRectF box = boxRect();
    // The menu is a window of its own, so it needs the box in screen coordinates.
    const QRect global(mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
    // Floats the label and turns the arrow up; the closed() handler above turns it back.
    animateTo(true, 1);
    m_menu->open(global, m_current);
}

bool DropdownFormField::menuOpen() const
{
    return m_menu->isVisible();
}

void DropdownFormField::animateTo(bool labelFloats, qreal arrowTurn)
{
    floatLabel(labelFloats);
    outlinedfield::animateTo(m_arrowAnimation, m_arrowTurn, arrowTurn);
    update();
}

QRectF DropdownFormField::boxRect() const
{
    return outlinedfield::defaultBox(width());
}

QSize DropdownFormField::sizeHint() const
{
    return {320, heightFor(outlinedfield::boxHeight)};
}

void DropdownFormField::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4: openMenu(); break;
    // With nothing chosen, Down takes item 0. On the last of three items qMin(2, 3) stays at 2, so
    // there is no wrapping, and an empty list is refused by choose().
    case Qt::Key_Down:
        if (alt)
            openMenu();
        else
            choose(m_current < 0 ? 0 : qMin(int(m_items.size()) - 1, m_current + 1));
        break;
    // From no choice, qMax(0, -2) gives 0, so Up also starts at the first item.
    case Qt::Key_Up:
        if (alt)
            openMenu();
        else
            choose(qMax(0, m_current - 1));
        break;
    // Returns before the accept() below, leaving it to QWidget whether the key goes on to the
    // parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void DropdownFormField::mousePressEvent(QMouseEvent *event)
{
    // Presses outside the box, on the message under it for instance, do not open the list.
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position())) {
        setFocus(Qt::MouseFocusReason);
        openMenu();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DropdownFormField::focusInEvent(QFocusEvent *event)
{
    animateTo(true, m_arrowTurn);
    QWidget::focusInEvent(event);
}

void DropdownFormField::focusOutEvent(QFocusEvent *event)
{
    // The open list takes the focus for a moment; the field stays "focused" for it.
    if (!m_menu->isVisible())
        animateTo(m_current >= 0, 0);
    QWidget::focusOutEvent(event);
}

void DropdownFormField::setDecoration(const style::FieldDecoration *decoration)
{
    // Only the pointer is kept; null brings back the standard decoration.
    m_decoration = decoration ? decoration : &style::formFieldDecoration;
    update();
}

void DropdownFormField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beginPaint(painter);

    // The focus moves to the list while it is open, so the open menu counts as focused to keep the
    // border from changing.
    outlinedfield::Paint field = paintState(boxRect(), hasFocus() || m_menu->isVisible());
    field.line = style::resolveFieldLine(*m_decoration, field.state);
    field.label = m_label;
    field.restingLabelX = outlinedfield::contentLeft(bool(m_prefix));
    field.prefix = m_prefix;
    outlinedfield::paint(painter, field, width());

    const QRectF box = field.box;
    const qreal arrowLeft = box.right() - style::spacing::l - kArrowSize;
    const QColor ink = field.state.disabled ? style::withOpacity(style::colour::white, 0.38)
                                            : QColor::fromRgba(style::colour::white);
    if (m_current >= 0) {
        const DropdownItem &item = m_items.at(m_current);
        qreal left = outlinedfield::contentLeft(bool(m_prefix));
        if (item.icon) {
            const QRectF icon(left, box.center().y() - style::size::fieldIcon / 2.0, style::size::fieldIcon,
                              style::size::fieldIcon);
            paintIcon(painter, icon, *item.icon, ink);
            left += style::size::fieldIcon + style::spacing::m;
        }
        const QFont font = style::bodyFont(style::fontSize::field);
        painter.setFont(font);
        painter.setPen(ink);
        // The text ends before the arrow, and a longer one is cut with an ellipsis to that width.
        const QRectF textBox(left, box.top(), arrowLeft - style::spacing::s - left, box.height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(displayText(item.text), Qt::ElideRight, int(textBox.width())));
    }

    // The arrow turns over while the list is open.
    const QRectF arrow(arrowLeft, box.center().y() - kArrowSize / 2.0, kArrowSize, kArrowSize);
    painter.save();
    // The painter turns about its origin, so the arrow's centre is moved there and back. A turn of
    // 0.5 gives 90 degrees and 1 gives 180, and restore() undoes it all.
    painter.translate(arrow.center());
    painter.rotate(180 * m_arrowTurn);
    painter.translate(-arrow.center());
    // Follows the ink's opacity, so a disabled field's 0.38 becomes about 0.27.
    paintIcon(painter, arrow, AppIcon::expandMore, style::withOpacity(style::colour::white, ink.alphaF() * 0.7));
    painter.restore();
}
