/*
 * Assembles a message dialog on top of the modal barrier: the kind selects object name, border,
 * icon shape and icon colour, and the rest is common to both. The content is built inside a card,
 * which is handed to the barrier last. The label holds the only copy of the message, and message()
 * reads it back from there.
 */
#include "components/feedback/alert_dialog.h"

#include "components/feedback/alert_card.h"
#include "components/feedback/feedback_icon.h"
#include "components/feedback/feedback_style.h"

#include <QLabel>
#include <QVBoxLayout>

AlertDialog::AlertDialog(Kind kind, const QString &message, QWidget *parent)
    : ModalBarrier(parent)
    , m_kind(kind)
{
    const bool error = kind == Kind::error;
    setObjectName(error ? QStringLiteral("errorDialog") : QStringLiteral("successDialog"));
    // Created without a parent; icon, label and layout hang on the card, and setCard() below
    // passes it to the barrier.
    auto *card = new AlertCard(error ? feedbackstyle::errorBorder : feedbackstyle::successBorder);
    auto *icon = new FeedbackIcon(error ? FeedbackIcon::Shape::warning : FeedbackIcon::Shape::check,
                                  error ? feedbackstyle::errorIcon : feedbackstyle::successIcon,
                                  feedbackstyle::dialogIconSize, card);
    icon->setObjectName(QStringLiteral("dialogIcon"));
    m_message = new QLabel(message, card);
    m_message->setObjectName(QStringLiteral("dialogMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Messages may come from outside the program, so markup in them is shown literally instead of
    // being interpreted.
    m_message->setTextFormat(Qt::PlainText);
    // Whatever style sheet the page above has, the card's colour shows through.
    m_message->setStyleSheet(QStringLiteral("background: transparent;"));
    m_message->setFont(style::bodyFont(feedbackstyle::dialogTitlePixelSize));
    // QLabel draws plain text in the WindowText role, so changing that one role is enough.
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(feedbackstyle::text));
    m_message->setPalette(palette);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(feedbackstyle::dialogPadding, feedbackstyle::dialogPadding, feedbackstyle::dialogPadding,
                               feedbackstyle::dialogPadding);
    layout->setSpacing(16);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_message);
    setCard(card);
    setAccessibleName(message);
}

QString AlertDialog::message() const
{
    return m_message->text();
}
