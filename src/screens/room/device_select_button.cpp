/*
 * Draws a pill with a switch and an arrow that opens a menu of devices. The parts are child
 * buttons that take input and paint just their icon and focus ring, while the pill and its divider
 * are painted by the parent beneath them. The colours depend on m_activeness, which setActive()
 * animates between 0 and 1. A press on the switch only emits toggled(); the look changes when the
 * owner answers with setActive().
 */
#include "screens/room/device_select_button.h"

#include "components/i18n/language_follower.h"
#include "screens/room/device_choices.h"
#include "components/style/app_style.h"
#include "screens/room/room_paint.h"
#include "screens/room/room_popup_menu.h"
#include "screens/room/room_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// A transparent part of the pill: the pill paints it, this only takes presses and focus.
class PillPart final : public QAbstractButton
{
public:
    using Paint = std::function<void(QPainter &, const QRectF &)>;

    // The paint function is called without a check, so it must not be empty. The ones given here
    // capture the DeviceSelectButton, which is also the part's parent.
    PillPart(Paint paint, QWidget *parent)
        : QAbstractButton(parent)
        , m_paint(std::move(paint))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Fills no background, so the pill beneath stays visible. The focus ring comes last and lies
    // over the icon.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
        if (hasFocus())
            roompaint::paintFocusRing(painter, QRectF(rect()), height() / 2.0);
    }

private:
    Paint m_paint;
};

} // namespace

DeviceSelectButton::DeviceSelectButton(QRgb colour, AppIcon icon, AppIcon inactiveIcon, QWidget *parent)
    : QWidget(parent)
    , m_colour(QColor::fromRgba(colour))
    , m_icon(icon)
    , m_inactiveIcon(inactiveIcon)
    , m_change(new QVariantAnimation(this))
{
    m_toggle = new PillPart(
        [this](QPainter &painter, const QRectF &box) {
            // The colour follows the animated m_activeness, while the icon below swaps at once
            // with m_active.
            const QColor iconColour
                = roompaint::mix(style::withOpacity(style::colour::white, 0.5), m_colour, m_activeness);
            const qreal size = roomstyle::size::controlIcon;
            // Centres the icon: in a box 40 wide, an icon of 20 starts at 20 - 10 = 10.
            paintIcon(painter, QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size),
                      m_active ? m_icon : m_inactiveIcon, iconColour);
        },
        this);
    m_toggle->setFixedSize(roomstyle::size::deviceTapArea, roomstyle::size::deviceTapArea);
    m_arrow = new PillPart(
        [this](QPainter &painter, const QRectF &box) {
            QColor on = m_colour;
            on.setAlphaF(0.8f);
            const QColor arrowColour = roompaint::mix(style::withOpacity(style::colour::white, 0.4), on, m_activeness);
            const qreal size = roomstyle::size::deviceArrowIcon;
            paintIcon(painter, QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size),
                      AppIcon::keyboardArrowUp, arrowColour);
        },
        this);
    m_arrow->setObjectName(QStringLiteral("deviceArrow"));
    m_arrow->setFixedSize(roomstyle::size::deviceArrowWidth, roomstyle::size::deviceArrowHeight);
    m_menu = new RoomPopupMenu(m_arrow);

    auto *row = new QHBoxLayout(this);
    // The divider is painted in the space between the two parts.
    row->setContentsMargins(1, 1, style::spacing::xxs, 1);
    row->setSpacing(1);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    setFixedHeight(roomstyle::size::controlButton);

    m_change->setDuration(roomstyle::duration::colourChangeMs);
    connect(m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_activeness = value.toReal();
        update();
        m_toggle->update();
        m_arrow->update();
        // glowColour() changes with m_activeness as well, so a parent that paints the glow has to
        // be repainted at each step.
        if (parentWidget())
            parentWidget()->update();
    });
    connect(m_toggle, &QAbstractButton::clicked, this, &DeviceSelectButton::toggled);
    connect(m_arrow, &QAbstractButton::clicked, this, &DeviceSelectButton::openMenu);
    connect(m_menu, &RoomPopupMenu::chosen, this, [this](const QVariant &value) {
        // The id is looked up in the present list, so a device that has left it since the menu
        // opened emits nothing.
        if (const std::optional<MediaDevice> device = chosenDevice(m_devices, value))
            emit deviceChosen(*device);
    });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

QSize DeviceSelectButton::sizeHint() const
{
    // Adds up the row laid out in the constructor: left margin 1, switch, spacing 1, arrow, right
    // margin. A change to those margins or the spacing has to be made here too.
    return {1 + roomstyle::size::deviceTapArea + 1 + roomstyle::size::deviceArrowWidth + style::spacing::xxs,
            roomstyle::size::controlButton};
}

void DeviceSelectButton::retranslate()
{
    const QString text = appTexts().liveRoom().controls().selectDevice();
    m_arrow->setToolTip(text);
    m_arrow->setAccessibleName(text);
}

void DeviceSelectButton::setActive(bool active)
{
    // A repeated call with the same state must not restart the animation.
    if (active == m_active)
        return;
    m_active = active;
    m_change->stop();
    // Starts from the value now shown, not from the far end. Switched off while at 0.4, the colour
    // runs from 0.4 down to 0 without a jump.
    m_change->setStartValue(m_activeness);
    m_change->setEndValue(active ? 1.0 : 0.0);
    m_change->start();
}

// Names the switch only; the arrow has its own text, set in retranslate().
void DeviceSelectButton::setDescription(const QString &text)
{
    m_toggle->setToolTip(text);
    m_toggle->setAccessibleName(text);
}

void DeviceSelectButton::setDevices(const MediaDeviceList &devices, const QString &selectedId)
{
    m_devices = devices;
    m_selectedId = selectedId;
}

void DeviceSelectButton::openMenu()
{
    m_menu->open(RoomPopupMenu::radioItems(deviceChoices(m_devices), m_selectedId, m_colour));
}

QColor DeviceSelectButton::glowColour() const
{
    return roompaint::controlGlow(m_colour, m_activeness);
}

void DeviceSelectButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inside the widget, so that a 1 px outline centred on this edge is not cut off.
    // A height of 46 gives a pill of 45 and a radius of 22.5.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    roompaint::setControlPenAndBrush(painter, m_colour, m_activeness);
    painter.drawRoundedRect(pill, radius, radius);
    QColor divider = m_colour;
    divider.setAlphaF(0.3f);
    // QRect::right() is left + width - 1, so adding 1 gives the gap after the switch: with the
    // switch at 1 and 40 wide, right() is 40 and the line stands at 41.
    const qreal x = m_toggle->geometry().right() + 1.0;
    const qreal half = roomstyle::size::deviceDividerHeight / 2.0;
    painter.setPen(QPen(roompaint::mix(style::withOpacity(style::colour::white, 0.15), divider, m_activeness), 1));
    painter.drawLine(QPointF(x, pill.center().y() - half), QPointF(x, pill.center().y() + half));
}
