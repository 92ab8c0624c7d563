/*
 * Assembles a question on top of the modal barrier, with title and text over a right-aligned row
 * of two buttons. Each button ends the dialog through done() with its own result, accepted or
 * rejected, while the dismissed result does not come from the code here. The optional icon is
 * added later, into the layout that the constructor put on the card.
 */
#include "components/feedback/confirm_dialog.h"

#include "components/feedback/alert_card.h"
#include "components/feedback/feedback_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(const QString &title, const QString &content, const QString &cancelText,
                             const QString &confirmText, QWidget *parent)
    : ModalBarrier(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    auto *card = new AlertCard(feedbackstyle::dialogNeutralBorder);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(style::bodyFont(feedbackstyle::dialogTitlePixelSize, QFont::DemiBold));
    auto *body = new QLabel(content, card);
    body->setObjectName(QStringLiteral("dialogContent"));
    body->setWordWrap(true);
    body->setFont(style::bodyFont(style::fontSize::body));
    // Both labels get the same treatment: text shown literally, no background of their own over
    // the card, and the dialog's text colour.
    for (QLabel *label : {heading, body}) {
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("background: transparent;"));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(feedbackstyle::text));
        label->setPalette(palette);
    }
    m_cancel = new QPushButton(cancelText, card);
    m_cancel->setObjectName(QStringLiteral("dialogCancel"));
    m_confirm = new QPushButton(confirmText, card);
    m_confirm->setObjectName(QStringLiteral("dialogConfirm"));
    for (QPushButton *button : {m_cancel, m_confirm}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
        // The mask drops the alpha byte and the number is padded to six hex digits, as the style
        // sheet needs: 0xFF0A1B2C becomes 0a1b2c, where the leading zero would otherwise be lost.
        // One arg() call fills both places marked %1.
        button->setStyleSheet(QStringLiteral("QPushButton { color: #%1; border: none; padding: 8px 12px; }"
                                             "QPushButton:focus { text-decoration: underline; }"
                                             "QPushButton:default { border: 1px solid #%1; border-radius: 8px; }")
                                  .arg(feedbackstyle::dialogButtonText & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    }
    // Enter confirms, as the question's answer; Escape, a click outside and Cancel do not.
    setDefaultButton(m_confirm);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(rejected); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { done(accepted); });

    auto *buttons = new QHBoxLayout;
    // The stretch takes up the spare width and pushes the buttons to the right.
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(feedbackstyle::dialogPadding, feedbackstyle::dialogPadding, feedbackstyle::dialogPadding,
                               feedbackstyle::dialogPadding / 2);
    layout->setSpacing(16);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addLayout(buttons);
    setCard(card);
    setAccessibleName(title);
}

// The previous icon is deleted first, so the argument must be another widget than the one held
// now. Null just removes the picture.
void ConfirmDialog::setIcon(QWidget *icon)
{
    delete m_icon;
    m_icon = icon;
    // The cast relies on the constructor having given the card a QVBoxLayout. Position 0 is above
    // the heading, and inserting makes the icon a child of the card.
    if (icon)
        static_cast<QVBoxLayout *>(card()->layout())->insertWidget(0, icon, 0, Qt::AlignHCenter);
}
