/*
 * Lists users as rows inside a painted card and reports the one activated. setResults() filters
 * the users, keeps them in m_users and gives the model matching rows; a delegate lays out and
 * paints each row, and an activated row's key is looked up in m_users to emit the whole user.
 * Pictures come in later: painting a row requests its picture, and the image holder's change
 * signal repaints the view.
 */
#include "screens/new_match/invite_results_list.h"

#include "components/i18n/language_follower.h"
#include "components/lists/keyed_list_view.h"
#include "components/lists/keyed_row_delegate.h"
#include "components/media/game_images.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "components/text/plain_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 48;
constexpr int kAvatar = 32;

struct InviteRowLayout : RowLayout {
    QString name;
};

class InviteRowDelegate : public KeyedRowDelegate<InviteResultModel, InviteRowLayout>
{
public:
    InviteRowDelegate(const InviteResultModel *model, GameImages *images, QObject *parent)
        : KeyedRowDelegate(model, parent)
        , m_images(images)
    {
    }

protected:
    InviteRowLayout layOutRow(const InviteResult &row, int width, const QStyleOptionViewItem &option) const override
    {
        InviteRowLayout layout;
        layout.size = QSize(width, kRowHeight);
        const QFontMetrics metrics(style::bodyFont(style::fontSize::body, QFont::Medium));
        // Leaves room for the avatar and three gaps: before it, between it and the name, and after
        // the name.
        layout.name = metrics.elidedText(displayText(row.user.username), Qt::ElideRight,
                                         width - kAvatar - 3 * style::spacing::m);
        Q_UNUSED(option);
        return layout;
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const InviteResult &row,
                  const InviteRowLayout &layout) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect;
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Selected)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(style::withOpacity(style::colour::white, 0.1));
            painter->drawRoundedRect(QRectF(box).adjusted(2, 2, -2, -2), 8, 8);
        }
        // QRect::center() works in whole pixels: for a row from y 0, 48 high, it gives 23, so the
        // avatar spans 7 to 39.
        const QRectF avatar(box.left() + style::spacing::m, box.center().y() - kAvatar / 2.0, kAvatar, kAvatar);
        QPainterPath circle;
        circle.addEllipse(avatar);
        // Asked while painting, so only for rows that are drawn.
        m_images->request(row.user.thumb);
        // Painted under the picture as well, so the disc shows through while the picture's opacity
        // is below 1.
        painter->fillPath(circle, QColor::fromRgba(style::colour::brandMiddle));
        if (m_images->picture(row.user.thumb) == GameImages::Picture::shown) {
            painter->setClipPath(circle);
            painter->setOpacity(m_images->opacity(row.user.thumb));
            painter->drawPixmap(avatar.toRect(), m_images->pixmap(row.user.thumb));
            // The name is drawn next with the same painter and would otherwise be faded and cut to
            // the circle.
            painter->setOpacity(1);
            painter->setClipping(false);
        } else {
            painter->setPen(Qt::white);
            painter->setFont(style::bodyFont(style::fontSize::body, QFont::Bold));
            painter->drawText(avatar, Qt::AlignCenter, row.user.username.left(1).toUpper());
        }
        painter->setPen(Qt::white);
        painter->setFont(style::bodyFont(style::fontSize::body, QFont::Medium));
        // The rectangle runs past the row's right edge, so this relies on layOutRow() having
        // shortened the name already.
        painter->drawText(QRectF(avatar.right() + style::spacing::m, box.top(), box.width(), box.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, layout.name);
        painter->restore();
    }

private:
    // Not owned: the list widget is its parent.
    GameImages *m_images;
};

} // namespace

InviteResultsList::InviteResultsList(std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_images(new GameImages(std::move(images), this))
    , m_caption(new PlainText({}, this))
    , m_model(new InviteResultModel(this))
    , m_view(new KeyedListView(this))
{
    setObjectName(QStringLiteral("invite_results"));
    m_view->setObjectName(QStringLiteral("invite_results_view"));
    m_view->setModel(m_model);
    m_view->setRowDelegate(new InviteRowDelegate(m_model, m_images, m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
    m_view->setMouseTracking(true);
    m_caption->setTextFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
    m_caption->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style::spacing::m, style::spacing::m, style::spacing::m, style::spacing::m);
    column->setSpacing(style::spacing::s);
    column->addWidget(m_caption);
    column->addWidget(m_view);
    connect(m_images, &GameImages::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(m_view, &KeyedListView::rowActivated, this, [this](const QString &key) {
        for (const ChatUser &user : std::as_const(m_users))
            if (user.id == key) {
                emit picked(user);
                return;
            }
    });
    retranslate();
    // Starts hidden, and setResults() does not change that: the owner has to show it.
    setVisible(false);
}

void InviteResultsList::retranslate()
{
    m_caption->setText(appTexts().createMatch().results());
    m_view->setAccessibleName(appTexts().createMatch().results());
}

// The first user of an id wins and one without an id is left out: ids a, empty, a, b give the rows
// a and b. The kept users must match the rows, since a pick is resolved by id.
void InviteResultsList::setResults(const QList<ChatUser> &users)
{
    QList<InviteResult> rows;
    QList<ChatUser> kept;
    QStringList ids;
    for (const ChatUser &user : users) {
        if (user.id.isEmpty() || ids.contains(user.id))
            continue; // a row needs its own key
        ids << user.id;
        kept << user;
        rows << InviteResult{user};
    }
    m_users = kept;
    m_model->setRows(rows);
    // Three rows give 3 * 48 + 4 = 148 pixels, unless kMaxListHeight is less.
    m_view->setFixedHeight(std::min<int>(kMaxListHeight, int(rows.size()) * kRowHeight + 4));
}

void InviteResultsList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(style::colour::cardBorder), 1));
    painter.setBrush(QColor::fromRgba(style::colour::cardBackground));
    // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style::radius::menu, style::radius::menu);
}
