/*
 * Shows a pop-up for picking a day, or a day with a time, and reports the outcome by signal. The
 * owner sets the range and whether the time counts, then calls open(), which fills the inputs,
 * places the window beside the owner's box and shows it. Choosing leads to accept(), which pulls
 * the moment into the range, hides the window and emits chosen(). Cancel, Escape and a click
 * outside just hide it, and hideEvent() emits dismissed(). The flag m_chose tells the two ways of
 * closing apart.
 */
#include "components/forms/date_picker_popup.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kArrowSize = 20;

QString css(const QColor &c)
{
    // Style sheets accept alpha as a whole number up to 255, the scale alpha() uses, so it goes in
    // unchanged.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString css(QRgb colour)
{
    // fromRgba() keeps the alpha; the QColor constructor that takes a QRgb would make the colour
    // opaque.
    return css(QColor::fromRgba(colour));
}

// The calendar's parts in the theme: the month bar, the day grid and the footer.
QString pickerStyleSheet()
{
    using namespace style;
    // arg() fills the lowest numbers still open, so the order of the calls matters: the first
    // gives %1 and %2, the radius becomes %3, and the last gives %4 to %8 together.
    return QStringLiteral(
               "DatePickerPopup { background-color: %1; border: 1px solid %2; border-radius: %3px; }"
               "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }"
               "QCalendarWidget QToolButton { color: %4; background: transparent; border: none; border-radius: 6px;"
               " padding: 4px 8px; font-weight: 600; }"
               "QCalendarWidget QToolButton:hover, QCalendarWidget QToolButton:focus { background-color: %5; }"
               "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
               "QCalendarWidget QSpinBox { color: %4; background: transparent; border: 1px solid %2;"
               " border-radius: 6px; padding: 2px 4px; selection-background-color: %6; }"
               "QCalendarWidget QAbstractItemView { color: %4; background-color: %1; outline: 0;"
               " selection-background-color: %6; selection-color: %4; }"
               "QCalendarWidget QAbstractItemView:disabled { color: %7; }"
               "QTimeEdit { color: %4; background: transparent; border: 1px solid %8; border-radius: 8px;"
               " padding: 6px 10px; selection-background-color: %6; }"
               "QTimeEdit:focus { border: 1px solid %6; }"
               "QPushButton { color: %6; background: transparent; border: 1px solid transparent; border-radius: 8px;"
               " padding: 8px 14px; font-weight: 600; }"
               "QPushButton:hover { background-color: %5; }"
               "QPushButton:focus { border: 1px solid %6; }")
        .arg(css(scheme::surfaceContainer), css(withOpacity(colour::white, 0.12)))
        .arg(int(radius::menu))
        .arg(css(colour::white), css(withOpacity(colour::white, 0.08)), css(colour::blue),
             css(withOpacity(colour::white, 0.24)), css(scheme::outline));
}

} // namespace

// The parts are created without a parent; the layouts below make them children of the pop-up,
// which then deletes them. The owner must not be null and needs its object name beforehand, since
// the name is read once here.
DatePickerPopup::DatePickerPopup(QWidget *owner)
    : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_calendar(new QCalendarWidget)
    , m_time(new QTimeEdit)
    , m_cancel(new QPushButton)
    , m_accept(new QPushButton)
{
    setObjectName(owner->objectName() + QStringLiteral("_picker"));
    markAsPopup(this, QAccessible::Dialog);
    setStyleSheet(pickerStyleSheet());
    m_calendar->setObjectName(QStringLiteral("date_picker_calendar"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    QTextCharFormat header;
    header.setForeground(style::withOpacity(style::colour::white, 0.54));
    m_calendar->setHeaderTextFormat(header);
    // Weekends are no different here: no red days.
    QTextCharFormat weekend;
    weekend.setForeground(QColor::fromRgba(style::colour::white));
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // Our own month arrows in place of the style's.
    const qreal ratio = qApp->devicePixelRatio();
    const QColor arrow = QColor::fromRgba(style::colour::white);
    // These are the object names QCalendarWidget gives its own month buttons. If one is not found,
    // that button simply keeps the style's arrow.
    const std::pair<const char *, AppIcon> arrows[]
        = {{"qt_calendar_prevmonth", AppIcon::chevronLeft}, {"qt_calendar_nextmonth", AppIcon::chevronRight}};
    for (const auto &[name, icon] : arrows) {
        if (auto *button = m_calendar->findChild<QToolButton *>(QLatin1String(name))) {
            button->setIcon(QIcon(iconPixmap(icon, kArrowSize, arrow, ratio)));
            button->setIconSize(QSize(kArrowSize, kArrowSize));
            button->setCursor(Qt::PointingHandCursor);
        }
    }
    m_time->setObjectName(QStringLiteral("date_picker_time"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_cancel->setObjectName(QStringLiteral("date_picker_cancel"));
    m_accept->setObjectName(QStringLiteral("date_picker_accept"));
    // Without autoDefault a focused button may pass Enter on to keyPressEvent(), which would
    // accept the moment even with Cancel focused.
    for (QPushButton *button : {m_cancel, m_accept}) {
        // Enter presses the focused button, as in a dialog.
        button->setAutoDefault(true);
        button->setCursor(Qt::PointingHandCursor);
    }

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(style::spacing::s, 0, 0, 0);
    footer->addWidget(m_time);
    // The stretch keeps the buttons at the right edge even while the time input is hidden.
    footer->addStretch(1);
    footer->addWidget(m_cancel);
    footer->addWidget(m_accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::spacing::s, style::spacing::s, style::spacing::s, style::spacing::s);
    layout->setSpacing(style::spacing::s);
    layout->addWidget(m_calendar);
    layout->addLayout(footer);
    // Comes after the layouts, when the time input is already a child; showing it without a parent
    // would open it as a window of its own.
    setWithTime(false);

    // Enter on a day (or a double click) takes it; a single click does only when the day is all.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] {
        // With a time, Enter on a day only moves on to the time input. A second Enter there
        // reaches keyPressEvent(), which accepts.
        if (m_withTime)
            m_time->setFocus(Qt::TabFocusReason);
        else
            accept();
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this] {
        if (!m_withTime)
            accept();
    });
    connect(m_accept, &QPushButton::clicked, this, &DatePickerPopup::accept);
    // Hiding is enough to cancel: m_chose is still false, so hideEvent() emits dismissed().
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::hide);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void DatePickerPopup::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_cancel->setText(texts.utils().cancel());
    m_accept->setText(texts.utils().accept());
    // The locale supplies the calendar's month and weekday names, which the text catalogue does
    // not set here.
    m_calendar->setLocale(QLocale(languageCode(texts.language())));
}

void DatePickerPopup::setRange(const QDateTime &first, const QDateTime &last)
{
    m_first = first;
    m_last = last;
    // The calendar limits whole days only; the stored moments let accept() limit the time as well.
    // An open end falls back to a wide fixed date.
    m_calendar->setMinimumDate(first.isValid() ? first.date() : QDate(1900, 1, 1));
    m_calendar->setMaximumDate(last.isValid() ? last.date() : QDate(7999, 12, 31));
}

void DatePickerPopup::setWithTime(bool withTime)
{
    m_withTime = withTime;
    m_time->setVisible(withTime);
}

void DatePickerPopup::open(const QRect &globalBox, const QDateTime &shown)
{
    // Cleared here too, because accept() on a pop-up that is already hidden sets it without a hide
    // event to clear it.
    m_chose = false;
    const QDateTime moment = shown.isValid() ? shown : QDateTime::currentDateTime();
    m_calendar->setSelectedDate(moment.date());
    // The calendar is kept between openings, so a page the user left on another month is brought
    // back to the moment's.
    m_calendar->setCurrentPage(moment.date().year(), moment.date().month());
    // Seconds are dropped, as the input shows none: 14:35:42 becomes 14:35.
    m_time->setTime(QTime(moment.time().hour(), moment.time().minute()));
    adjustSize();
    // QRect::bottom() is the last row inside the box, hence the + 1: a box with top 100 and height
    // 50 has bottom 149, and the gap starts at 150.
    QRect geometry(QPoint(globalBox.left(), globalBox.bottom() + 1 + style::spacing::xxs), sizeHint());
    if (const QScreen *screen = QGuiApplication::screenAt(globalBox.center())) {
        const QRect available = screen->availableGeometry();
        // Moves over the box only when the pop-up would pass the screen's bottom and fits above;
        // with room on neither side it stays under.
        if (geometry.bottom() > available.bottom()
            && globalBox.top() - geometry.height() - style::spacing::xxs >= available.top())
            geometry.moveBottom(globalBox.top() - 1 - style::spacing::xxs);
        if (geometry.right() > available.right())
            geometry.moveRight(available.right());
    }
    setGeometry(geometry);
    show();
    activateWindow();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DatePickerPopup::accept()
{
    QDateTime moment(m_calendar->selectedDate(), m_withTime ? m_time->time() : QTime(0, 0));
    // With a first moment of 10 May 09:30, choosing 10 May 08:00 gives 09:30. When only the day
    // counts, 10 May 00:00 also lies before it, but the result stays at 00:00, so a date-only
    // choice carries no time.
    if (m_first.isValid() && moment < m_first)
        moment = m_withTime ? m_first : QDateTime(m_first.date(), QTime(0, 0));
    if (m_last.isValid() && moment > m_last)
        moment = m_withTime ? m_last : QDateTime(m_last.date(), QTime(0, 0));
    // Must be set before hide(), which runs hideEvent() at once; otherwise the choice would also
    // be reported as dismissed. chosen() follows, when the window is already closed.
    m_chose = true;
    hide();
    emit chosen(moment);
}

void DatePickerPopup::keyPressEvent(QKeyEvent *event)
{
    // Only keys that the focused child did not use itself arrive here.
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    // Enter in the time input (which passes it on) takes the moment.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void DatePickerPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!m_chose)
        emit dismissed();
    // Reset for the next closing, after the check above has used it.
    m_chose = false;
}
