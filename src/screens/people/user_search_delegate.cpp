/*
 * Lays out and paints the rows of the user search in two steps. layOutRow works out rectangles,
 * shortened texts and the clickable area in coordinates that start at the row's own corner;
 * paintRow moves the painter there and draws from that result. Whether a row has an action is
 * decided by connectionActionLook in the layout, and an empty action rectangle passes that on to
 * the painting.
 */
#include "screens/people/user_search_delegate.h"

#include "components/i18n/language_follower.h"
#include "components/media/round_avatar.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "screens/people/connection_actions.h"
#include "screens/people/people_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

constexpr int kPad = 12;
constexpr int kAction = 40;
constexpr int kActionIcon = 24;

// Layout and painting both take their fonts from these two functions; with different fonts, the
// shortened texts would no longer fit their rectangles.
QFont nameFont()
{
    return style::bodyFont(style::fontSize::field, QFont::DemiBold);
}

QFont usernameFont()
{
    return style::bodyFont(style::fontSize::caption);
}

} // namespace

// Joins what a row shows into one spoken line, such as "Ana @ana" followed by a comma and the
// action's text. A row without an action ends after the username.
QString UserSearchRows::accessibleText(const UserSearchRow &row)
{
    const ConnectionActionLook look = connectionActionLook(row.user.connection);
    QString text = row.user.name + QStringLiteral(" @") + row.user.username;
    if (look.shown)
        text += QStringLiteral(", ") + look.text;
    return text;
}

UserSearchDelegate::UserSearchDelegate(const UserSearchModel *model, PictureSource pictures, QObject *parent)
    : KeyedRowDelegate(model, parent)
    , m_pictures(std::move(pictures))
{
}

// At a width of 400 the avatar covers x 12 to 51, the action starts at 400 - 12 - 40 = 348, and
// the text runs from 64 to 336, so it is 272 wide. Without an action it runs to 388 and is 324
// wide.
UserSearchRowLayout UserSearchDelegate::layOutRow(const UserSearchRow &row, int width,
                                                  const QStyleOptionViewItem &) const
{
    UserSearchRowLayout layout;
    const int height = peoplestyle::size::searchRowHeight;
    layout.size = QSize(width, height);
    const int radius = peoplestyle::size::rowAvatarRadius;
    layout.avatar = QRect(kPad, (height - 2 * radius) / 2, 2 * radius, 2 * radius);
    if (connectionActionLook(row.user.connection).shown) {
        layout.action = QRect(width - kPad - kAction, (height - kAction) / 2, kAction, kAction);
        // The hit area carries the user's id, so a click can be matched to the user and not just
        // to a position.
        layout.hitAreas.push_back({UserSearchDelegate::actionArea, layout.action, row.user.id});
    }
    // QRect::right() is the last pixel inside, 51 for the avatar, so 1 is added to get its edge.
    const int left = layout.avatar.right() + 1 + kPad;
    const int right = (layout.action.isNull() ? width - kPad : layout.action.left() - kPad);
    // A very narrow view would make this negative; 0 keeps the rectangles valid.
    const int textWidth = std::max(0, right - left);
    const QFontMetrics names(nameFont());
    const QFontMetrics usernames(usernameFont());
    layout.name = names.elidedText(displayText(row.user.name), Qt::ElideRight, textWidth);
    layout.username = usernames.elidedText(displayText(row.user.username), Qt::ElideRight, textWidth);
    // Centres the two lines as one block: with line heights of 20 and 16, it starts at (64 - 36) /
    // 2 = 14.
    const int top = (height - names.lineSpacing() - usernames.lineSpacing()) / 2;
    layout.nameRect = QRect(left, top, textWidth, names.lineSpacing());
    layout.usernameRect = QRect(left, top + names.lineSpacing(), textWidth, usernames.lineSpacing());
    return layout;
}

void UserSearchDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const UserSearchRow &row,
                                  const UserSearchRowLayout &layout) const
{
    // The view uses one painter for many rows, so the shift, pens and fonts set here must be
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());
    if (option.state.testFlag(QStyle::State_MouseOver) || option.state.testFlag(QStyle::State_Selected)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(style::colour::cardBackground));
        painter->drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(layout.size)), style::radius::menu, style::radius::menu);
    }
    const QRectF avatar(layout.avatar);
    // The picture is null without a source, with an empty thumb, or when the source has none to
    // give. The row then shows the brand gradient with the initial of the name.
    const QPixmap picture = m_pictures && !row.user.thumb.isEmpty() ? m_pictures(row.user.thumb) : QPixmap();
    if (!picture.isNull()) {
        roundavatar::paintPicture(*painter, avatar, picture);
    } else {
        QLinearGradient brand(avatar.topLeft(), avatar.bottomRight());
        brand.setColorAt(0, QColor::fromRgba(style::colour::brandStart));
        brand.setColorAt(1, QColor::fromRgba(style::colour::brandEnd));
        painter->setPen(Qt::NoPen);
        painter->setBrush(brand);
        painter->drawEllipse(avatar);
        roundavatar::paintInitial(*painter, avatar, row.user.name, style::fontSize::field);
    }
    painter->setPen(QColor::fromRgba(style::colour::white));
    painter->setFont(nameFont());
    painter->drawText(layout.nameRect, Qt::AlignLeft | Qt::AlignVCenter, layout.name);
    painter->setPen(QColor::fromRgba(peoplestyle::colour::subtitle));
    painter->setFont(usernameFont());
    painter->drawText(layout.usernameRect, Qt::AlignLeft | Qt::AlignVCenter, layout.username);
    if (!layout.action.isNull()) {
        const ConnectionActionLook look = connectionActionLook(row.user.connection);
        // The icon of 24 is centred in an action area of 40, so the clickable area reaches beyond
        // what is drawn.
        const QRectF icon(layout.action.center().x() - kActionIcon / 2.0,
                          layout.action.center().y() - kActionIcon / 2.0, kActionIcon, kActionIcon);
        paintIcon(*painter, icon, look.icon, QColor::fromRgba(look.colour));
    }
    painter->restore();
}
