/*
 * Paints a round button of fixed size by hand, its fill showing rest, hover and press. Tooltip and
 * accessible name are set at the start and again at each change of language.
 */
#include "screens/chat/add_friend_button.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/chat/conversation_style.h"

#include <QPainter>

using namespace conversationstyle;

AddFriendButton::AddFriendButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("addFriendButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void AddFriendButton::retranslate()
{
    setToolTip(appTexts().friends().title());
    setAccessibleName(appTexts().friends().title());
}

QSize AddFriendButton::sizeHint() const
{
    return QSize(size::addFriendButton, size::addFriendButton);
}

void AddFriendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in on each side keeps the smoothed edge from being cut off by the widget's border.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = QColor::fromRgba(colour::addFriend);
    // Pressed is tested first, since the mouse is usually over a pressed button and hover would
    // otherwise win.
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.lighter(110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(style::colour::white), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
    }
    const qreal icon = size::addFriendIcon;
    paintIcon(painter, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
              personAddIcon, QColor::fromRgba(style::colour::white));
}
