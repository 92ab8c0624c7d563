/*
 * Paints and sizes a button by hand from the look that connectionActionLook gives for the user's
 * relation. The look is looked up afresh where it is needed: retranslate stores its text,
 * accessible name and visibility, while paintEvent reads its icon and colour. Mouse and keyboard
 * presses both end in the one clicked handler, which hands the stored user and context to
 * pressConnectionAction.
 */
#include "screens/people/profile_connection_action.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/people/connection_actions.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// sizeHint and paintEvent share these sizes and labelFont, so the text fits what was measured. A
// text 50 wide asks for 2 * 30 + 20 + 8 + 50 = 138.
constexpr int kPadX = 30;
constexpr int kPadY = 10;
constexpr int kIcon = 20;
constexpr int kGap = 8;

QFont labelFont()
{
    return style::bodyFont(style::fontSize::body, QFont::DemiBold);
}

} // namespace

ProfileConnectionAction::ProfileConnectionAction(PublicUser user, PeopleContext people, QWidget *parent)
    : QAbstractButton(parent)
    , m_user(std::move(user))
    , m_people(std::move(people))
{
    setObjectName(QStringLiteral("profileConnectionAction"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { pressConnectionAction(this, m_user, m_people); });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void ProfileConnectionAction::retranslate()
{
    const ConnectionActionLook look = connectionActionLook(m_user.connection);
    setText(look.text);
    setAccessibleName(look.text);
    setVisible(look.shown);
    // The new text may have another width, so the layout has to ask sizeHint again.
    updateGeometry();
    update();
}

QSize ProfileConnectionAction::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    return {2 * kPadX + kIcon + kGap + metrics.horizontalAdvance(text()),
            2 * kPadY + std::max(kIcon, metrics.height())};
}

void ProfileConnectionAction::paintEvent(QPaintEvent *)
{
    const ConnectionActionLook look = connectionActionLook(m_user.connection);
    const QColor colour = QColor::fromRgba(look.colour);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel, so that the outline of width 1 falls on whole pixels inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = colour;
    // Pressed wins over hovered; otherwise the fill is fully transparent and only the outline
    // shows.
    fill.setAlphaF(isDown() ? 0.25 : (underMouse() ? 0.12 : 0));
    painter.setBrush(fill);
    painter.setPen(QPen(colour, hasFocus() ? 2 : 1));
    painter.drawRoundedRect(box, style::radius::button, style::radius::button);
    const QFontMetrics metrics(labelFont());
    const int content = kIcon + kGap + metrics.horizontalAdvance(text());
    const qreal left = (width() - content) / 2.0;
    paintIcon(painter, QRectF(left, (height() - kIcon) / 2.0, kIcon, kIcon), look.icon, colour);
    painter.setFont(labelFont());
    painter.setPen(colour);
    // Icon, gap and text are centred as one group; the extra pixel gives room when left falls on a
    // half pixel.
    painter.drawText(QRectF(left + kIcon + kGap, 0, content - kIcon - kGap + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void ProfileConnectionAction::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press the button too; other keys, such as Space, stay with the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
