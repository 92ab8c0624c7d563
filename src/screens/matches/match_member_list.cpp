/*
 * Draws players as rows of fixed height and reports a request to act on one of them. setMembers
 * fills the model; the delegate turns each row into rectangles and shortened texts, then paints
 * from that layout. Pictures are looked up while painting, and the viewport repaints when one
 * becomes ready, which replaces the initials. A click on the action area and the activation of a
 * row end in the same signal, carrying the user's id.
 */
#include "screens/matches/match_member_list.h"

#include "components/i18n/language_follower.h"
#include "components/lists/keyed_row_delegate.h"
#include "components/media/round_avatar.h"
#include "components/style/app_icons.h"
#include "components/text/display_text.h"
#include "screens/matches/match_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kRowHeight = 60;
constexpr int kAvatar = matchstyle::size::memberAvatar;
constexpr int kAction = 32;
constexpr int kGap = style::spacing::m;
constexpr int kSide = style::spacing::s;
constexpr QRgb kAvatarFill = 0xFF3A2A5C;
constexpr QRgb kUsername = 0x99FFFFFF; // white at 60 %

// The measured form of one row. Its rectangles count from the row's own top left corner, so
// painting must shift them to the row's place in the view.
struct MemberLayout : RowLayout {
    QRect avatar;
    QRect name;
    QRect username;
    QRect action;
    QString nameText;
    QString usernameText;
    QString initials;
};

QString initialsOf(const MatchMemberRow &row)
{
    // A name of nothing but spaces counts as missing, and the user name stands in for it.
    const QString source = row.name.trimmed().isEmpty() ? row.username : row.name;
    QString initials;
    for (const QString &part : source.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Empty parts were skipped, so a first character exists. "ann lee cruz" gives "AL", "ann"
        // gives "A", and a blank source gives an empty text.
        initials += part.at(0).toUpper();
        if (initials.size() == 2)
            break;
    }
    return initials;
}

class MemberDelegate final : public KeyedRowDelegate<MatchMemberModel, MemberLayout>
{
public:
    using PictureSource = std::function<QPixmap(const QString &url)>;

    MemberDelegate(const MatchMemberModel *model, MatchMemberList::Action action, PictureSource pictures,
                   QObject *parent)
        : KeyedRowDelegate(model, parent)
        , m_action(action)
        , m_pictures(std::move(pictures))
    {
    }

protected:
    MemberLayout layOutRow(const MatchMemberRow &row, int width, const QStyleOptionViewItem &) const override
    {
        MemberLayout layout;
        layout.size = QSize(width, kRowHeight);
        layout.avatar = QRect(kSide, (kRowHeight - kAvatar) / 2, kAvatar, kAvatar);
        // The right limit for the texts: the row's side margin, moved further left when an action
        // button takes up the end.
        int right = width - kSide;
        if (m_action != MatchMemberList::Action::none) {
            // The 32 px button is centred in the 60 px row, so it starts 14 px from the top.
            layout.action = QRect(right - kAction, (kRowHeight - kAction) / 2, kAction, kAction);
            const TextCatalog &texts = appTexts();
            const QString name
                = m_action == MatchMemberList::Action::block ? texts.match().blockUser() : texts.match().unblockUser();
            // The clickable area is the same rectangle the icon is painted in; moving one without
            // the other would put clicks beside the icon.
            layout.hitAreas.push_back({MatchMemberList::kActionArea, layout.action, row.id, name});
            right = layout.action.left() - kGap;
        }
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to get past the
        // picture.
        const int textLeft = layout.avatar.right() + 1 + kGap;
        // In a very narrow list the button and picture can leave less than nothing; the width then
        // stays at 0.
        const int textWidth = qMax(0, right - textLeft);
        const QFontMetrics nameMetrics(nameFont());
        const QFontMetrics userMetrics(usernameFont());
        const int textHeight = nameMetrics.height() + userMetrics.height();
        // With line heights of 20 and 16 the block is 36 high, so the name starts at 12 and the
        // user name at 32.
        const int top = (kRowHeight - textHeight) / 2;
        layout.name = QRect(textLeft, top, textWidth, nameMetrics.height());
        layout.username = QRect(textLeft, top + nameMetrics.height(), textWidth, userMetrics.height());
        layout.nameText = nameMetrics.elidedText(displayText(row.name), Qt::ElideRight, textWidth);
        layout.usernameText = userMetrics.elidedText(displayText(row.username), Qt::ElideRight, textWidth);
        layout.initials = initialsOf(row);
        return layout;
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const MatchMemberRow &row,
                  const MemberLayout &layout) const override
    {
        // The painter is shared with the other rows, so pens, fonts and hints are put back at the
        // end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPoint origin = option.rect.topLeft();
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 10, 10);
            // Focus takes the stronger fill, also when the mouse is over the same row.
            painter->fillPath(hover, QColor(255, 255, 255, option.state & QStyle::State_HasFocus ? 26 : 14));
        }
        const QRect avatar = layout.avatar.translated(origin);
        // Asked for at each paint, so a picture that has arrived since the last one is picked up.
        // A null picture leads to the initials.
        const QPixmap picture = m_pictures ? m_pictures(row.thumb) : QPixmap();
        if (!picture.isNull()) {
            roundavatar::paintPicture(*painter, avatar, picture);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor::fromRgba(kAvatarFill));
            painter->drawEllipse(avatar);
            painter->setPen(Qt::white);
            painter->setFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
            painter->drawText(avatar, Qt::AlignCenter, layout.initials);
        }
        painter->setPen(Qt::white);
        painter->setFont(nameFont());
        painter->drawText(layout.name.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, layout.nameText);
        painter->setPen(QColor::fromRgba(kUsername));
        painter->setFont(usernameFont());
        painter->drawText(layout.username.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, layout.usernameText);
        if (m_action != MatchMemberList::Action::none) {
            const bool blocks = m_action == MatchMemberList::Action::block;
            // The inset of 4 on each side leaves a 24 px icon inside the 32 px click area.
            paintIcon(*painter, QRectF(layout.action.translated(origin)).adjusted(4, 4, -4, -4),
                      blocks ? AppIcon::block : AppIcon::checkCircle,
                      QColor::fromRgba(blocks ? matchstyle::colour::block : matchstyle::colour::unblock));
        }
        painter->restore();
    }

private:
    static QFont nameFont() { return style::bodyFont(style::fontSize::field, QFont::DemiBold); }
    static QFont usernameFont() { return style::bodyFont(style::fontSize::caption); }

    MatchMemberList::Action m_action;
    PictureSource m_pictures;
};

} // namespace

MatchMemberRow MatchMemberRow::from(const PublicUser &user)
{
    // The values are matched by position to id, name, username and thumb. All four are strings, so
    // a swapped pair would still compile.
    return MatchMemberRow{user.id, user.name, user.username, user.thumb};
}

MatchMemberList::MatchMemberList(Action action, ListPictures::Loader loadImage, QWidget *parent)
    : KeyedListView(parent)
    , m_action(action)
    , m_pictures(new ListPictures(std::move(loadImage), kAvatar, this))
{
    setModel(&m_model);
    setRowDelegate(new MemberDelegate(
        &m_model, action, [this](const QString &url) { return m_pictures->picture(url, devicePixelRatioF()); }, this));
    // Repaints the whole viewport, since several rows may show the same picture.
    connect(m_pictures, &ListPictures::ready, viewport(), qOverload<>(&QWidget::update));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // A list without an action connects neither signal, so activating a row asks for nothing.
    if (action == Action::none)
        return;
    connect(this, &KeyedListView::hitAreaClicked, this, [this](const QString &key, int area, const QString &) {
        if (area == kActionArea)
            emit actionRequested(key);
    });
    connect(this, &KeyedListView::rowActivated, this, [this](const QString &key) { emit actionRequested(key); });
}

void MatchMemberList::setMembers(const QList<MatchMemberRow> &members)
{
    m_model.setRows(members);
    // The size hint depends on the number of rows, so the layout must be told to ask for it again.
    updateGeometry();
}

QSize MatchMemberList::sizeHint() const
{
    // As tall as its rows, up to five; more scroll inside.
    const int rows = qBound(1, int(m_model.rows().size()), 5);
    // No rows still take the height of one: 0 rows give 62, 3 give 182, and 8 are held at 5 and
    // give 302.
    return QSize(KeyedListView::sizeHint().width(), rows * kRowHeight + 2);
}
