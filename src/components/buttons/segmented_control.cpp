/*
 * Builds a row of checkable segments whose ids in the button group are their positions from 0.
 * Mouse clicks arrive through the group's idClicked and keys through an event filter on the
 * segments; both end in choose(), as does setCurrentIndex(), and only the user's routes emit
 * activated. m_current is the source of truth, and updateSegments() copies it to the checked
 * states and focus policies. The control paints the selected fill, dividers and outline beneath
 * its children, which add only text and a focus ring.
 */
#include "components/buttons/segmented_control.h"

#include "components/style/app_style.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr QRgb kSelected = style::colour::lilac;
constexpr int kHeight = 40;
constexpr int kPadding = 16;
// Half of kHeight, which makes the ends of the control semicircles.
constexpr qreal kRadius = 20;
constexpr int kLabelSize = 13;

// A segment paints its label and focus ring; the control paints the fills and the outline.
class Segment final : public QAbstractButton
{
public:
    Segment(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(style::bodyFont(kLabelSize, QFont::DemiBold));
    }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 2 * kPadding, kHeight}; }
    // The same as the hint, so a layout does not squeeze a segment below its label and padding.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        painter.setPen(isChecked() ? QColor(style::colour::black) : style::withOpacity(style::colour::white, 0.7));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(QColor(style::colour::blue), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
        }
    }
};

// The control reads as a group, named by its accessible name, around its buttons.
QAccessibleInterface *groupFactory(const QString &className, QObject *object)
{
    // Qt asks with class names, and null lets it go on to other factories, so the name must match
    // the class exactly.
    if (className == QLatin1String("SegmentedControl") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
    , m_group(new QButtonGroup(this))
{
    // A function-local static runs its initialiser once, so the factory is installed a single time
    // however many controls are built.
    static const bool installed = [] {
        QAccessible::installFactory(&groupFactory);
        return true;
    }();
    Q_UNUSED(installed);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group->setExclusive(true);
    // The group emits idClicked for clicks but not for setChecked(), so updateSegments() cannot
    // come back here as a user's choice.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { choose(id, true); });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void SegmentedControl::setSegments(const QStringList &labels)
{
    // A copy of the list is walked because removeButton() changes the group. The old buttons go
    // before new ones are added, so ids from 0 are free again.
    const QList<QAbstractButton *> old = m_group->buttons();
    for (QAbstractButton *button : old) {
        m_group->removeButton(button);
        delete button;
    }
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels[i], this);
        segment->installEventFilter(this);
        m_group->addButton(segment, i);
        m_row->addWidget(segment);
    }
    // With index 2 chosen, four new labels keep 2 while two labels fall back to 0. No labels give
    // -1, and the first filling after that selects 0.
    m_current = labels.isEmpty() ? -1 : (m_current >= 0 && m_current < labels.size() ? m_current : 0);
    updateSegments();
}

void SegmentedControl::setSegmentText(int index, const QString &label)
{
    if (QAbstractButton *button = segment(index)) {
        button->setText(label);
        // The size hint depends on the text, so the layout has to ask for it again.
        button->updateGeometry();
    }
}

int SegmentedControl::count() const
{
    return int(m_group->buttons().size());
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    // Null when no segment has this index, including -1 in an empty control.
    return m_group->button(index);
}

void SegmentedControl::setCurrentIndex(int index)
{
    choose(index, false);
}

// An index out of range changes nothing and emits nothing. m_current is set before the signal, so
// a receiver reading currentIndex() gets the new value. A click on the segment already chosen
// still emits activated.
void SegmentedControl::choose(int index, bool byUser)
{
    if (index < 0 || index >= count())
        return;
    m_current = index;
    updateSegments();
    if (byUser)
        emit activated(index);
}

void SegmentedControl::updateSegments()
{
    for (QAbstractButton *button : m_group->buttons()) {
        const bool current = m_group->id(button) == m_current;
        // The exclusive group refuses to uncheck its checked button, but checking the current one
        // releases the old one, so the order of this loop does not matter.
        button->setChecked(current);
        // One Tab stop for the whole control, on the chosen segment.
        button->setFocusPolicy(current ? Qt::StrongFocus : Qt::ClickFocus);
    }
    update();
}

bool SegmentedControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    const int at = button ? m_group->id(button) : -1;
    if (at < 0)
        return QWidget::eventFilter(watched, event);
    // Only Left and Right swap in a right-to-left layout: from segment 1, Left leads to 2 there
    // and to 0 otherwise. Up and Down follow the index order in both.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int next = at;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Left: next = mirrored ? at + 1 : at - 1; break;
    case Qt::Key_Right: next = mirrored ? at - 1 : at + 1; break;
    case Qt::Key_Up: next = at - 1; break;
    case Qt::Key_Down: next = at + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count() - 1; break;
    case Qt::Key_Return:
    // A click goes through the group to choose(), the same route as the mouse.
    case Qt::Key_Enter: button->click(); return true;
    default: return QWidget::eventFilter(watched, event);
    }
    // Stepping past an end stays put: with three segments, Right on 2 gives 3 and is clamped to 2.
    // The key is still consumed. The range is valid because a button with an id means count() is
    // at least 1.
    next = std::clamp(next, 0, count() - 1);
    if (next != at) {
        // Focus moves before activated goes out, so the receiver has the last word on focus, and
        // no segment is touched after the signal.
        segment(next)->setFocus(Qt::TabFocusReason);
        choose(next, true);
    }
    return true;
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel outline covers whole pixels and stays inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, kRadius, kRadius);
    if (QAbstractButton *chosen = segment(m_current)) {
        painter.save();
        // The fill is a plain rectangle; clipping rounds it where the chosen segment is the first
        // or last. The restore drops the clip before the lines are drawn.
        painter.setClipPath(shape);
        painter.fillRect(chosen->geometry(), QColor(kSelected));
        painter.restore();
    }
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.24), 1));
    // Starts at 1 because each divider sits on the left edge of its segment, and the first edge
    // belongs to the outline.
    for (int i = 1; i < count(); ++i) {
        const qreal x = segment(i)->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, outline.top()), QPointF(x, outline.bottom()));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}
