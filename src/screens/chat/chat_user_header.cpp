/*
 * Builds one wide button out of an avatar and two labels, the name over the handle, and paints its
 * bar and its hover, press and focus states behind them. The partner's data is read once, in the
 * constructor, and there is no setter, so showing another partner takes a new header.
 */
#include "screens/chat/chat_user_header.h"

#include "components/media/network_avatar.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "screens/chat/conversation_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ChatUserHeader::ChatUserHeader(const ChatUser &partner, std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("chatUserHeader"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A partner's name comes from the server and may be megabytes long: what is laid out stops
    // at the display bound, and the labels take the width they are given, not the text's.
    const QString partnerName = displayText(partner.name);
    const QString handle = QStringLiteral("@") + displayText(partner.username);
    // paintEvent() does not draw this text; the label below shows the name.
    setText(partnerName);
    setAccessibleName(partnerName + u' ' + handle);
    auto *avatar = new NetworkAvatar(conversationstyle::size::headerAvatarRadius, this);
    avatar->setName(partnerName);
    avatar->setImage(std::move(images), QUrl(partner.thumb));
    auto *name = new QLabel(partnerName, this);
    name->setObjectName(QStringLiteral("chatUserName"));
    // Left to detect the format itself, a QLabel would render a name that looks like HTML as rich
    // text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
    auto *username = new QLabel(handle, this);
    username->setObjectName(QStringLiteral("chatUserUsername"));
    username->setTextFormat(Qt::PlainText);
    username->setFont(style::bodyFont(style::fontSize::caption));
    // The casts give the braced list one element type; it could not be deduced from pointers to
    // two different classes.
    for (QWidget *part :
         {static_cast<QWidget *>(avatar), static_cast<QWidget *>(name), static_cast<QWidget *>(username)}) {
        // The pointer's events over the picture and the texts go to the button beneath, so the
        // whole bar acts as one target.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        part->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    }
    for (QLabel *label : {name, username})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(username);
    texts->addStretch();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style::spacing::xs, style::spacing::xs, style::spacing::xs, style::spacing::xs);
    row->setSpacing(style::spacing::sm);
    row->addWidget(avatar);
    // The labels ask for no width of their own, so this stretch is what gives them the space left
    // beside the avatar.
    row->addLayout(texts, 1);
}

void ChatUserHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(conversationstyle::colour::headerBar));
    // Pressed wins over hovered: 8 % white against 4 %. isDown() is tested too because Space can
    // hold the button down while the mouse is elsewhere.
    if (underMouse() || isDown())
        painter.fillRect(rect(), style::withOpacity(style::colour::white, isDown() ? 0.08 : 0.04));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(style::colour::blue), 2));
        // A pen 2 wide lies half on each side of its path. Inset by 1, on a bar 300 wide it covers
        // 0 to 2 and 298 to 300, so nothing is clipped.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
