/*
 * Offers the users that match a typed "@word" in a small list above the field, and colours such
 * words in the field's document. showFor() fills the model, then places or hides the popup. The
 * list takes no focus, so keys arrive from outside through handleKey(), and both a picked key and
 * an activated row end in chosen(). While painting, the delegate asks ListPictures for each
 * picture, and its ready signal repaints the rows.
 */
#include "screens/chat/mention_popup.h"

#include "components/lists/keyed_list_view.h"
#include "components/lists/keyed_row_delegate.h"
#include "components/media/round_avatar.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/message_delegate.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kMaxHeight = 300;
constexpr int kRowHeight = 52;
constexpr int kAvatar = 32;

// Rectangles counted from the row's own top left corner, not from the viewport's.
struct MentionLayout : RowLayout {
    QRect avatar;
    QRect name;
    QRect username;
};

class MentionDelegate final : public KeyedRowDelegate<MentionListModel, MentionLayout>
{
public:
    using PictureSource = std::function<QPixmap(const QString &url)>;

    MentionDelegate(const MentionListModel *model, PictureSource pictures, QObject *parent)
        : KeyedRowDelegate(model, parent)
        , m_pictures(std::move(pictures))
    {
    }

protected:
    MentionLayout layOutRow(const UserData &, int width, const QStyleOptionViewItem &) const override
    {
        MentionLayout out;
        // The indent grows with the popup. At a width of 300 it is 30, so the picture spans 40 to
        // 71, the text starts at 91 and is 199 wide, which leaves 10 free on the right.
        const int indent = width / 10;
        out.avatar = QRect(10 + indent, 10, kAvatar, kAvatar);
        const int textLeft = out.avatar.right() + 20;
        out.name = QRect(textLeft, 8, width - textLeft - 10, 18);
        out.username = QRect(textLeft, 26, width - textLeft - 10, 18);
        // The row height is the picture's 32 with 10 above and 10 below; a change to kAvatar has
        // to change kRowHeight with it.
        out.size = QSize(width, kRowHeight);
        return out;
    }
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const UserData &user,
                  const MentionLayout &layout) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the row, as the layout counts from there. The restore() at the end
        // undoes this, the font and the colours before the next row is painted.
        painter->translate(option.rect.topLeft());
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus))
            painter->fillRect(QRect(QPoint(0, 0), option.rect.size()), QColor(255, 255, 255, 20));
        // With no source or a null picture, a filled circle with the first letter of the name
        // stands in. An empty name leaves the circle blank.
        const QPixmap picture = m_pictures ? m_pictures(user.thumb) : QPixmap();
        if (!picture.isNull()) {
            roundavatar::paintPicture(*painter, layout.avatar, picture);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor::fromRgba(chatstyle::receivedOutline));
            painter->drawEllipse(layout.avatar);
            painter->setPen(QColor::fromRgba(chatstyle::text));
            painter->setFont(style::bodyFont(chatstyle::smallFont, QFont::Bold));
            painter->drawText(layout.avatar, Qt::AlignCenter, user.name.left(1).toUpper());
        }
        painter->setPen(QColor::fromRgba(chatstyle::text));
        painter->setFont(style::bodyFont(chatstyle::textFont, QFont::Medium));
        painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter, displayText(user.name));
        painter->setPen(QColor::fromRgba(chatstyle::time));
        painter->setFont(style::bodyFont(chatstyle::smallFont));
        painter->drawText(layout.username, Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("@") + displayText(user.username));
        painter->restore();
    }

private:
    PictureSource m_pictures;
};

} // namespace

// The delegate's function runs at paint time, so it reads the pixel ratio of the screen the popup
// is on at that moment.
MentionPopup::MentionPopup(QWidget *window, ListPictures::Loader loadImage)
    : QWidget(window)
    , m_view(new KeyedListView(this))
    , m_pictures(new ListPictures(std::move(loadImage), kAvatar, this))
    , m_delegate(new MentionDelegate(
          &m_model, [this](const QString &url) { return m_pictures->picture(url, devicePixelRatioF()); }, this))
{
    // The viewport is the widget the rows are painted on, so a picture that arrives late has to
    // update it.
    connect(m_pictures, &ListPictures::ready, m_view->viewport(), qOverload<>(&QWidget::update));
    setObjectName(QStringLiteral("mentionPopup"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_view->setObjectName(QStringLiteral("mentionList"));
    m_view->setAccessibleName(QStringLiteral("@"));
    m_view->setModel(&m_model);
    m_view->setRowDelegate(m_delegate);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    // Typing goes on in the field while the list shows. MentionsInput hides the popup when the
    // field loses focus, so a click on a row must not take it.
    m_view->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_view);
    connect(m_view, &KeyedListView::rowActivated, this, [this](const QString &key) {
        const int row = m_model.rowOf(key);
        // A key that no longer has a row is dropped.
        if (row >= 0)
            emit chosen(m_model.row(row));
    });
    hide();
}

void MentionPopup::showFor(const QList<UserData> &users, QWidget *anchor)
{
    // Set before the test below, so that a hidden popup does not keep the rows of an earlier word.
    m_model.setRows(users);
    if (users.isEmpty() || !anchor) {
        hide();
        return;
    }
    // The 12 is the layout's margin of 6 above and below. Three users give 168; six would need 324
    // and get 300.
    const int height = std::min(kMaxHeight, int(users.size()) * kRowHeight + 12);
    // The popup is a child of the window, not a window of its own, so its place is in the parent's
    // coordinates. mapTo() needs that parent to be an ancestor of the anchor.
    const QPoint topLeft = anchor->mapTo(parentWidget(), QPoint(0, 0));
    setGeometry(topLeft.x(), topLeft.y() - height - 4, anchor->width(), height);
    // The first row is current at once, so Enter works without an arrow key. Each new call also
    // puts the choice back there.
    m_view->setCurrentIndex(m_model.index(0, 0));
    raise();
    show();
}

bool MentionPopup::handleKey(int key)
{
    if (!isVisible() || m_model.rowCount() == 0)
        return false;
    // Without a current index row() is -1, which becomes the first row.
    const int current = std::max(0, m_view->currentIndex().row());
    switch (key) {
    case Qt::Key_Down: m_view->setCurrentIndex(m_model.index((current + 1) % m_model.rowCount(), 0)); return true;
    case Qt::Key_Up:
        // Both directions wrap. Adding the row count first avoids a negative remainder: with three
        // rows, up from 0 gives (0 + 2) % 3 = 2.
        m_view->setCurrentIndex(m_model.index((current + m_model.rowCount() - 1) % m_model.rowCount(), 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // The popup does not hide itself here; MentionsInput::choose() does that once the text is
    // replaced.
    case Qt::Key_Tab: emit chosen(m_model.row(current)); return true;
    case Qt::Key_Escape: hide(); return true;
    default: return false;
    }
}

void MentionPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(chatstyle::menuFill));
    painter.drawRoundedRect(rect(), 20, 20);
    painter.setBrush(QColor::fromRgba(chatstyle::popupFill));
    painter.drawRoundedRect(rect(), 20, 20);
}

MentionHighlighter::MentionHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void MentionHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat format;
    format.setForeground(QColor::fromRgba(chatstyle::inputMention));
    // Qt calls this per text block, and setFormat() counts from the start of that block. The
    // colours are for display only and leave the document's text as it is.
    for (const auto &[start, length] : mentionSpans(text))
        setFormat(start, length, format);
}
