/*
 * Shows a match in a modal card over a blurred picture of the window, with tabs for the owner and
 * a plain member list for everyone else. The constructor chooses the children once, from the user
 * id and the status at opening, so the pointers of the parts not built stay null and later code
 * tests them. Afterwards all changes come through setRows(), called at the end of construction and
 * from follow() whenever the feed reports this same match. A stored edit or a cancellation closes
 * the dialog as accepted. The card is placed by the dialog itself on each resize.
 */
#include "screens/matches/match_details_dialog.h"

#include "components/i18n/language_follower.h"
#include "components/media/image_blur.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "screens/matches/cancel_match_button.h"
#include "screens/matches/edit_match_form.h"
#include "screens/matches/match_info_tab.h"
#include "screens/matches/match_members_list.h"
#include "screens/matches/match_members_manager.h"
#include "screens/matches/match_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = style::spacing::xxl;
constexpr int kBackdropScale = 4; // the grab is blurred at a quarter of its size

// The dialog's rounded card.
class DialogBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The outline is one unit wide and centred on the path, so the path is moved in by half a
        // unit. In a box 400 wide it runs from 0.5 to 399.5, and the stroke covers exactly the
        // first and the last unit instead of being cut in half at the edge.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), matchstyle::size::dialogRadius,
                           matchstyle::size::dialogRadius);
        painter.fillPath(box, QColor::fromRgba(matchstyle::colour::dialogBox));
        painter.setPen(QPen(QColor::fromRgba(style::colour::cardBorder), 1));
        painter.drawPath(box);
    }
};

// The scroll area takes ownership of the content.
QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    // Lets the content follow the width of the viewport. As the horizontal bar is switched off,
    // text has to wrap, and wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// Gives null when no cache is registered. The lookup is guarded so that the dialog can also be
// built without one.
std::shared_ptr<NetworkImageCache> imageCache()
{
    if (!serviceLocator().isRegistered<NetworkImageCache>())
        return nullptr;
    return serviceLocator().getShared<NetworkImageCache>();
}

// One grab of the window, blurred once: the backdrop does not follow the page behind it.
QImage blurredGrab(QWidget *window)
{
    // A missing window or one without any area gives a null image, which paintEvent() takes as the
    // sign to draw the ordinary barrier.
    if (!window || window->width() <= 0 || window->height() <= 0)
        return {};
    const QImage grab = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Blurring a sixteenth of the pixels is much cheaper, and the lost detail does not show in a
    // blurred picture. A grab of 1200 by 800 pixels becomes 300 by 200, and paintEvent() stretches
    // it back to the full size.
    const QImage small = grab.scaled(grab.size() / kBackdropScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return gaussianBlur(small, matchstyle::size::backdropBlur / kBackdropScale * 2);
}

// Decides whether the edit tab exists at all, which is wider than whether the form accepts input:
// a running match passes here, but setRows() enables the form only while the match is waiting.
bool editable(MatchStatus status)
{
    return status == MatchStatus::waiting || status == MatchStatus::running;
}

} // namespace

MatchDetailsDialog::MatchDetailsDialog(MatchDetailsParts parts, MatchData match, GameData game, QWidget *parent)
    : ModalBarrier(parent)
    , m_parts(std::move(parts))
    , m_match(std::move(match))
    , m_game(std::move(game))
    , m_owner(!m_parts.userId.isEmpty() && m_parts.userId == m_match.user)
{
    setObjectName(QStringLiteral("matchDetailsDialog"));
    m_box = new DialogBox;
    m_box->setObjectName(QStringLiteral("matchDetailsBox"));
    auto *layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(style::spacing::l);
    const std::shared_ptr<NetworkImageCache> images = imageCache();
    // A loader given by the caller wins. The lambda holds the cache by shared pointer, so the
    // cache lives as long as any copy of the loader. This has to come before the children below
    // are built, as they receive m_parts or the loader from it.
    if (!m_parts.loadImage && images)
        m_parts.loadImage = [images](QUrl url) { return images->localFile(std::move(url)); };
    if (m_owner) {
        m_tabs = new QTabBar;
        m_tabs->setObjectName(QStringLiteral("matchDetailsTabs"));
        m_tabs->setExpanding(true);
        m_tabs->setDrawBase(false);
        m_pages = new QStackedWidget;
        m_info = new MatchInfoTab(m_match, images);
        // Tabs and pages are linked by index alone, so each tab is added together with its page
        // and in the same order. The titles are empty until retranslate() fills them.
        m_tabs->addTab(QString());
        // Tab and page are both the first of their kind and so both current, which is why the
        // connection between them can be made after all have been added.
        m_pages->addWidget(scrolling(m_info));
        // As the button saw the match: a running match keeps its edit tab, read-only.
        m_editTab = editable(m_match.status);
        if (m_editTab) {
            auto *editPage = new QWidget;
            auto *editLayout = new QVBoxLayout(editPage);
            editLayout->setContentsMargins(0, 0, 0, 0);
            m_edit = new EditMatchForm(m_parts, m_match);
            m_cancel = new CancelMatchButton(m_parts, m_match, m_game);
            editLayout->addWidget(m_edit);
            editLayout->addWidget(m_cancel);
            editLayout->addStretch(1);
            // Both outcomes close the dialog in the same way. The form emits updated() only after
            // a successful store, so a failed edit leaves the dialog open.
            connect(m_edit, &EditMatchForm::updated, this, [this] { done(accepted); });
            connect(m_cancel, &CancelMatchButton::cancelled, this, [this] { done(accepted); });
            m_tabs->addTab(QString());
            m_pages->addWidget(scrolling(editPage));
        }
        m_manager = new MatchMembersManager(m_parts);
        m_tabs->addTab(QString());
        m_pages->addWidget(scrolling(m_manager));
        connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
        layout->addWidget(m_tabs);
        layout->addWidget(m_pages, 1);
    } else {
        m_members = new MatchMembersList(m_parts.users, images, m_parts.loadImage);
        layout->addWidget(m_members, 1);
    }
    setCard(m_box);
    // Taken in the constructor, before the button hands the dialog to the overlay host, so the
    // picture shows the page and not the dialog itself.
    m_backdrop = blurredGrab(parent ? parent->window() : nullptr);
    if (m_parts.feed)
        connect(m_parts.feed.data(), &SelectedMatchFeed::selectedChanged, this, &MatchDetailsDialog::follow);
    followLanguage(this, [this] { retranslate(); });
    // Titles have to be set after the tabs exist, and setRows() comes last so that every child
    // built above receives the current match and game.
    retranslate();
    setRows(m_match, m_game);
}

QSize MatchDetailsDialog::cardSize() const
{
    const int wanted = m_owner ? matchstyle::size::ownerDialogWidth : matchstyle::size::visitorDialogWidth;
    // The card has its wanted width unless the window is too narrow for it plus a margin on both
    // sides. The inner limit keeps the size from going negative when the window is smaller than
    // the margins alone.
    const int width = qMin(wanted, qMax(0, this->width() - 2 * style::spacing::large));
    const int height = qMin(matchstyle::size::dialogHeight, qMax(0, this->height() - 2 * style::spacing::xxl));
    return QSize(width, height);
}

QStringList MatchDetailsDialog::tabTitles() const
{
    QStringList titles;
    // The test of m_tabs is part of the loop condition, so a dialog without tabs returns an empty
    // list.
    for (int i = 0; m_tabs && i < m_tabs->count(); ++i)
        titles << m_tabs->tabText(i);
    return titles;
}

void MatchDetailsDialog::showTab(int index)
{
    if (m_tabs)
        m_tabs->setCurrentIndex(index);
}

void MatchDetailsDialog::follow()
{
    if (!m_parts.feed)
        return;
    const std::optional<MatchWithGame> selected = m_parts.feed->selected();
    // A selection that is empty or has moved to another match is ignored, and the dialog keeps the
    // last rows of its own match.
    if (selected && selected->match.id == m_match.id)
        setRows(selected->match, selected->game);
}

void MatchDetailsDialog::setRows(const MatchData &match, const GameData &game)
{
    // Stored first, because follow() compares later selections with the id in m_match.
    m_match = match;
    m_game = game;
    if (m_info)
        m_info->setMatch(match);
    // Only the permission to edit is renewed. The field values are not overwritten, so a change
    // arriving from the feed does not wipe out what the owner is typing.
    if (m_edit)
        m_edit->setEditable(match.status == MatchStatus::waiting);
    if (m_cancel) {
        m_cancel->setRows(match, game);
        m_cancel->setVisible(match.status != MatchStatus::cancelled);
    }
    if (m_manager)
        m_manager->setMatch(match);
    // Set only for a visitor, while the parts above exist only for the owner, so one call serves
    // both layouts.
    if (m_members)
        m_members->setMatch(match);
}

void MatchDetailsDialog::retranslate()
{
    const TextCatalog &texts = appTexts();
    // Set before the return below, so the dialog has an accessible name without tabs too.
    setAccessibleName(texts.utils().details());
    if (!m_tabs)
        return;
    int index = 0;
    m_tabs->setTabText(index++, texts.utils().details());
    if (m_editTab)
        m_tabs->setTabText(index++, texts.match().editMatch());
    // The index follows the tabs that were built: manage users is number 2 when the edit tab is
    // there and number 1 when it is not.
    m_tabs->setTabText(index, texts.match().manageUsers());
}

void MatchDetailsDialog::paintEvent(QPaintEvent *event)
{
    if (!m_backdrop.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The single picture is stretched over the whole area, so after a resize it still covers
        // the window, at the price of changed proportions. The colour laid over it then dims it
        // behind the card.
        painter.drawImage(QRectF(rect()), m_backdrop);
        painter.fillRect(rect(), QColor::fromRgba(matchstyle::colour::dialogBackdrop));
        return;
    }
    ModalBarrier::paintEvent(event);
}

void MatchDetailsDialog::resizeEvent(QResizeEvent *event)
{
    ModalBarrier::resizeEvent(event);
    // Has to follow the base class, so that this placement is the one that remains.
    placeOwnCard();
}

void MatchDetailsDialog::placeOwnCard()
{
    const QSize size = cardSize();
    // Centres the card: in a window 1000 wide, a card of 600 starts at 200.
    m_box->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}
