/*
 * Draws a combo box in the look of the form fields, with a floating label set into the outline.
 * The items, the selection and the popup remain those of QComboBox, and only the closed field is
 * painted here. Choices are identified by their data value, so setChoice, setValue and the form's
 * reset all look items up by it and the visible text can change freely.
 */
#include "screens/settings/settings_choice_field.h"

#include "components/forms/app_form.h"
#include "components/style/app_style.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int labelTop = 9; // room for the floating label above the line
constexpr int iconSlot = 48;

} // namespace

SettingsChoiceField::SettingsChoiceField(const QString &name, AppForm *form, QWidget *parent)
    : QComboBox(parent)
    , m_name(name)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(style::bodyFont(style::fontSize::field));
    setIconSize(QSize(20, 20));
    // The menu is the dark drop-down of the forms.
    view()->setStyleSheet(QStringLiteral("background: rgba(0,0,0,221); color: white; "
                                         "selection-background-color: rgba(33,150,243,90);"));
    // A null form is allowed; the field then works by itself and is not registered anywhere.
    if (form)
        form->add(this);
}

void SettingsChoiceField::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void SettingsChoiceField::setPrefixIcon(AppIcon icon)
{
    m_prefix = icon;
    update();
}

void SettingsChoiceField::setChoice(const QVariant &value, const QString &text, std::optional<AppIcon> icon)
{
    // A known value is changed in place, which keeps its index and therefore the current selection
    // when texts are replaced.
    const int at = findData(value);
    const QIcon shown = icon ? QIcon(iconPixmap(*icon, 20, Qt::white, devicePixelRatioF())) : QIcon();
    if (at >= 0) {
        setItemText(at, text);
        // A call without an icon passes a null one, so an icon set earlier is removed.
        setItemIcon(at, shown);
    } else {
        addItem(shown, text, value);
    }
}

void SettingsChoiceField::setInitialValue(const QVariant &value)
{
    // Kept even if no item has this value yet, because resetField looks it up again later. Add the
    // choices first if the value is to be selected right away.
    m_initial = value;
    setValue(value);
}

void SettingsChoiceField::setValue(const QVariant &value)
{
    const int at = findData(value);
    // A value with no matching item leaves the selection as it was.
    if (at >= 0)
        setCurrentIndex(at);
}

QSize SettingsChoiceField::sizeHint() const
{
    return {320, style::size::fieldHeight + labelTop};
}

QSize SettingsChoiceField::minimumSizeHint() const
{
    return {160, style::size::fieldHeight + labelTop};
}

void SettingsChoiceField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const style::FieldState state{hasFocus(), underMouse(), false, !isEnabled()};
    const style::FieldLine line = style::resolveFieldLine(style::formFieldDecoration, state);
    const QRectF box = QRectF(rect()).adjusted(1, labelTop, -1, -1);
    // Half the box height is the largest radius that fits, at which point the ends are half
    // circles.
    const qreal radius = std::min(line.radius, box.height() / 2);

    // The label sits on the line, with a gap cut around it.
    const QFont labelFont = style::bodyFont(style::fontSize::caption);
    const QFontMetricsF labelMetrics(labelFont);
    const qreal labelLeft = box.left() + radius * 0.7;
    const qreal labelWidth = labelMetrics.horizontalAdvance(m_label);
    if (line.width > 0) {
        painter.save();
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        // Under the odd-even rule an area covered by both rectangles counts as outside, so the
        // outline is not drawn behind the label. The gap reaches 4 past the text on both sides and
        // is 18 high, centred on the line at 9.
        if (!m_label.isEmpty())
            clip.addRect(QRectF(labelLeft - 4, 0, labelWidth + 8, labelTop * 2));
        clip.setFillRule(Qt::OddEvenFill);
        painter.setClipPath(clip);
        painter.setPen(QPen(line.colour, line.width));
        painter.setBrush(Qt::NoBrush);
        // The path is drawn in by half the line width, so the whole stroke stays inside the box.
        painter.drawRoundedRect(box.adjusted(line.width / 2, line.width / 2, -line.width / 2, -line.width / 2), radius,
                                radius);
        // Ends the clipping before the label is drawn; otherwise the label would be cut away by
        // its own gap.
        painter.restore();
    }
    painter.setFont(labelFont);
    painter.setPen(hasFocus() ? QColor(style::colour::blue) : QColor(style::scheme::onSurfaceVariant));
    painter.drawText(QRectF(labelLeft, 0, labelWidth + 1, labelTop * 2), Qt::AlignLeft | Qt::AlignVCenter, m_label);

    qreal left = box.left() + 16;
    if (m_prefix) {
        paintIcon(painter,
                  QRectF(left, box.center().y() - style::size::fieldIcon / 2.0, style::size::fieldIcon,
                         style::size::fieldIcon),
                  *m_prefix, QColor(style::scheme::onSurfaceVariant));
        // With a prefix icon the content starts at 1 + 48 = 49, without one at 1 + 16 = 17.
        left = box.left() + iconSlot;
    }
    const qreal arrow = 24;
    const QRectF arrowRect(box.right() - 16 - arrow, box.center().y() - arrow / 2, arrow, arrow);
    paintIcon(painter, arrowRect, AppIcon::expandMore, QColor(style::scheme::onSurfaceVariant));
    // For a width of 320 the arrow starts at 279, so after a prefix icon the text runs from 49 to
    // 271.
    QRectF textRect(left, box.top(), arrowRect.left() - 8 - left, box.height());
    const QIcon icon = itemIcon(currentIndex());
    // An item's own icon takes 20 plus a gap of 12 from the left of the text; with nothing
    // selected the icon is null and no room is taken.
    if (!icon.isNull()) {
        icon.paint(&painter, QRectF(left, box.center().y() - 10, 20, 20).toRect());
        textRect.setLeft(left + 20 + 12);
    }
    painter.setFont(font());
    painter.setPen(QColor(style::colour::white));
    const QFontMetricsF metrics(font());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(currentText(), Qt::ElideRight, textRect.width()));
}
