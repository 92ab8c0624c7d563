/*
 * Builds and paints one toast and runs its lifetime against the clock it was given. The countdown
 * starts in the constructor; a pointer entering stops it and stores what is left in m_remaining,
 * and leaving starts it again with that rest. The close button, the timer and callers all end in
 * dismiss(), which cancels a running timer, hides the toast, emits dismissed and schedules
 * deletion. m_timer is 0 while no countdown runs.
 */
#include "components/feedback/toast.h"

#include "components/feedback/feedback_clock.h"
#include "components/feedback/feedback_icon.h"
#include "components/feedback/feedback_style.h"
#include "components/text/display_text.h"
#include "i18n/language_settings.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

namespace {

QRgb fillOf(ToastKind kind)
{
    switch (kind) {
    case ToastKind::error: return feedbackstyle::toastError;
    case ToastKind::success: return feedbackstyle::toastSuccess;
    case ToastKind::standard: break;
    }
    return feedbackstyle::toastDefault;
}

FeedbackIcon::Shape shapeOf(ToastKind kind)
{
    switch (kind) {
    case ToastKind::error: return FeedbackIcon::Shape::warning;
    case ToastKind::success: return FeedbackIcon::Shape::check;
    case ToastKind::standard: break;
    }
    return FeedbackIcon::Shape::info;
}

QString kindName(ToastKind kind)
{
    switch (kind) {
    case ToastKind::error: return QStringLiteral("error");
    case ToastKind::success: return QStringLiteral("success");
    case ToastKind::standard: break;
    }
    return QStringLiteral("standard");
}

} // namespace

Toast::Toast(const QString &title, ToastKind kind, std::chrono::milliseconds duration,
             std::shared_ptr<FeedbackClock> clock, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_duration(duration)
    , m_remaining(duration)
    , m_clock(std::move(clock))
    , m_title(new QLabel(displayText(title), this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("toast"));
    setProperty("kind", kindName(kind));
    setAttribute(Qt::WA_Hover);
    // Assistive tools get the title as passed in, while the label shows it through displayText().
    setAccessibleName(title);

    // White glyphs on the filled card, whatever its kind.
    auto *icon = new FeedbackIcon(shapeOf(kind), feedbackstyle::text, feedbackstyle::toastIconSize, this);
    // The mark takes the card's own colour, so on the info shape it looks cut out of the circle.
    icon->setMarkColour(fillOf(kind));
    m_title->setObjectName(QStringLiteral("toastTitle"));
    m_title->setWordWrap(true);
    // Keeps the label from reading a title that looks like HTML as rich text.
    m_title->setTextFormat(Qt::PlainText);
    // Whatever style sheet the page above has, the card's colour shows through.
    m_title->setStyleSheet(QStringLiteral("background: transparent;"));
    m_title->setFont(style::bodyFont(feedbackstyle::toastTitlePixelSize, QFont::DemiBold));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(feedbackstyle::text));
    m_title->setPalette(palette);

    m_close->setObjectName(QStringLiteral("toastClose"));
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    const QString dismissText = LanguageSettings::instance().currentTexts().utils().dismiss();
    m_close->setToolTip(dismissText);
    m_close->setAccessibleName(dismissText);
    m_close->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"));
    connect(m_close, &QToolButton::clicked, this, &Toast::dismiss);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(feedbackstyle::toastPadding, feedbackstyle::toastPadding,
                               feedbackstyle::toastPadding / 2, feedbackstyle::toastPadding);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);

    startCountdown();
}

Toast::~Toast()
{
    if (m_timer && m_clock)
        m_clock->cancel(m_timer);
}

QString Toast::title() const
{
    return m_title->text();
}

void Toast::dismiss()
{
    if (m_dismissed)
        return;
    // Set before hide() and the signal, so that a leave event cannot start the countdown again and
    // a nested call returns at once.
    m_dismissed = true;
    if (m_timer)
        m_clock->cancel(m_timer);
    m_timer = 0;
    hide();
    emit dismissed(this);
    deleteLater();
}

void Toast::startCountdown()
{
    // A duration of zero or less starts no timer, so such a toast stays until it is dismissed.
    if (m_dismissed || m_timer || m_remaining.count() <= 0)
        return;
    m_startedAt = m_clock->now();
    // The callback holds a QPointer, so a late call after deletion does nothing.
    QPointer<Toast> self(this);
    m_timer = m_clock->schedule(m_remaining, [self] {
        if (self) {
            // Cleared first, as this timer has already fired and dismiss() would otherwise cancel
            // it.
            self->m_timer = 0;
            self->dismiss();
        }
    });
}

void Toast::pauseCountdown()
{
    if (!m_timer)
        return;
    m_clock->cancel(m_timer);
    m_timer = 0;
    // Of 4000 ms, a pointer arriving after 1500 leaves 2500. At least 1 ms is kept, because
    // startCountdown() refuses zero and the toast would then not time out.
    m_remaining = std::max(std::chrono::milliseconds(1), m_remaining - (m_clock->now() - m_startedAt));
}

void Toast::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // A toast that appears under a resting pointer gets an enter event too; only
    // a pointer really over it holds the time.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        pauseCountdown();
}

void Toast::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Does nothing if the countdown was not paused, since m_timer is still set.
    startCountdown();
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel is taken off each side so that the antialiased edge stays inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), feedbackstyle::toastRadius,
                        feedbackstyle::toastRadius);
    painter.fillPath(path, QColor::fromRgba(fillOf(m_kind)));
}
