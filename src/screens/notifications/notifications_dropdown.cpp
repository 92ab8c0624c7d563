/*
 * Puts a header, a notifications list and a footer button into a pop-up panel whose height follows
 * the list. The list reports content changes, which lead to fitHeight, and opened tiles, which
 * close the panel. popUpUnder sizes the panel first, then places it on the screen and moves the
 * focus to the list. Closing also deletes the panel, so holders need a guarded pointer.
 */
#include "screens/notifications/notifications_dropdown.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/i18n/language_follower.h"
#include "components/text/plain_text.h"
#include "models/route_names.h"
#include "router/router.h"
#include "screens/notifications/notifications_list.h"
#include "screens/notifications/notifications_list_view.h"
#include "screens/notifications/notifications_style.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace notificationsstyle;

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // The mask drops the alpha byte and the number is padded to six hex digits: 0xFF0A1B2C becomes
    // #0a1b2c.
    line->setStyleSheet(QStringLiteral("background: #%1;").arg(colour::divider & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return line;
}

// Comes to 98 pixels. It has to match the fixed heights of 48 set in the constructor and the 1
// pixel dividers, or fitHeight gives the list the wrong room.
constexpr int kChrome = 2 * 48 + 2; // header and footer rows, and the two dividers

} // namespace

// m_context is declared before the widgets, so it is already filled when the list view is built
// from it; the context parameter has been moved from by then.
NotificationsDropdown::NotificationsDropdown(NotificationsContext context, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_context(std::move(context))
    , m_header(new PlainText(QString(), this))
    , m_listView(new NotificationsListView(m_context, this))
    , m_footer(new QPushButton(this))
{
    setObjectName(QStringLiteral("notificationsDropdown"));
    markAsPopup(this, QAccessible::Dialog);
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the corners outside the rounded panel drawn in paintEvent show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(size::panelWidth);
    m_header->setObjectName(QStringLiteral("notificationsDropdownHeader"));
    m_header->setTextFont(style::bodyFont(size::headerFont, QFont::DemiBold));
    m_header->setFixedHeight(48);
    m_footer->setObjectName(QStringLiteral("notificationsDropdownFooter"));
    m_footer->setFlat(true);
    m_footer->setCursor(Qt::PointingHandCursor);
    m_footer->setFixedHeight(48);
    m_footer->setFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
    m_footer->setStyleSheet(QStringLiteral("QPushButton { color: #%1; border: none; }"
                                           "QPushButton:focus { text-decoration: underline; }")
                                .arg(style::colour::pink & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::spacing::m, 0, style::spacing::m, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(divider(this));
    layout->addWidget(m_listView, 1);
    layout->addWidget(divider(this));
    layout->addWidget(m_footer);

    // The page it opens replaces what the panel shows: the panel goes with it.
    connect(m_footer, &QPushButton::clicked, this, [this] {
        // The router is held by a guarded pointer and may be gone; the panel then closes without
        // opening a page.
        if (m_context.router)
            m_context.router->push(QString::fromLatin1(routes::notifications));
        close();
    });
    connect(m_listView, &NotificationsListView::tileOpened, this, &QWidget::close);
    connect(m_listView, &NotificationsListView::contentChanged, this, &NotificationsDropdown::fitHeight);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    fitHeight();
}

void NotificationsDropdown::retranslate()
{
    const auto &texts = appTexts();
    m_header->setText(texts.header().notifications());
    m_footer->setText(texts.notifications().title());
    setAccessibleName(texts.header().notifications());
}

void NotificationsDropdown::fitHeight()
{
    // The list is told how much room is left after the fixed parts. If it asks for 300, the panel
    // becomes 398 high.
    const int list = m_listView->preferredHeight(size::panelMaxHeight - kChrome);
    setFixedHeight(std::min(size::panelMaxHeight, list + kChrome));
}

void NotificationsDropdown::popUpUnder(QWidget *anchor)
{
    // Has to come before the placing below, which uses height() to keep the panel on the screen.
    fitHeight();
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + style::spacing::xs));
    // Puts the panel's right edge xl beyond the anchor's right edge: with an anchor ending at
    // 1000, a width of 400 and a spacing of 24, the panel runs from 624 to 1024 before it is kept
    // on the screen.
    at.rx() -= width() - style::spacing::xl;
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. A panel wider than the screen area starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    // Done after show(), so that the arrow keys and Delete reach the list at once.
    m_listView->list()->setFocus(Qt::PopupFocusReason);
}

void NotificationsDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(colour::panelBorder), 1));
    painter.setBrush(QColor::fromRgba(colour::panel));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style::radius::menu, style::radius::menu);
}

void NotificationsDropdown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}
