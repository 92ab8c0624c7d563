/*
 * Puts a title, a round picture, a message and two answer buttons into a modal card and turns the
 * click into a result. The dialog knows nothing of what the answers mean: the caller gives the
 * words and colours and acts on rejected or accepted. Both helpers give their widget to the card
 * at once, and the constructor only arranges them.
 */
#include "screens/people/respond_request_dialog.h"

#include "components/feedback/alert_card.h"
#include "components/feedback/feedback_style.h"
#include "components/media/network_avatar.h"
#include "screens/people/people_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a wrapped, centred label whose colour comes from the palette.
QLabel *centredLabel(const QString &text, const QFont &font, QRgb colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and messages are shown as they are; with Qt's automatic format, a name containing tags
    // could be read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

// Makes a flat text button. The underline on focus shows where the keyboard is, as the button has
// no border.
QPushButton *answer(const QString &text, QRgb colour, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
    // The mask drops the alpha byte and the number is padded to six hex digits: 0xFF009688 becomes
    // "009688". Unpadded it would be "9688", which is a different colour notation.
    button->setStyleSheet(QStringLiteral("QPushButton { color: #%1; border: none; padding: 8px 16px; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return button;
}

} // namespace

RespondRequestDialog::RespondRequestDialog(const Texts &texts, const Look &look, const QString &name,
                                           const QUrl &picture, std::shared_ptr<NetworkImageCache> images,
                                           QWidget *parent)
    : ModalBarrier(parent)
{
    setObjectName(QStringLiteral("respondRequestDialog"));
    auto *card = new AlertCard(feedbackstyle::dialogNeutralBorder);
    auto *heading = centredLabel(texts.title, style::bodyFont(peoplestyle::size::dialogTitleFont, QFont::DemiBold),
                                 feedbackstyle::text, card);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    auto *avatar = new NetworkAvatar(peoplestyle::size::dialogAvatarRadius, card);
    avatar->setObjectName(QStringLiteral("dialogAvatar"));
    avatar->setName(name);
    avatar->setImage(std::move(images), picture);
    m_message = centredLabel(texts.message, style::bodyFont(style::fontSize::body), feedbackstyle::text, card);
    m_message->setObjectName(QStringLiteral("dialogContent"));
    m_first = answer(texts.first, look.first, "dialogFirst", card);
    m_second = answer(texts.second, look.second, "dialogSecond", card);
    // The position decides the result: the first button gives rejected and the second accepted,
    // whatever their texts say. Swapping the texts therefore swaps the meaning for the caller.
    connect(m_first, &QPushButton::clicked, this, [this] { done(rejected); });
    connect(m_second, &QPushButton::clicked, this, [this] { done(accepted); });

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(feedbackstyle::dialogPadding, style::spacing::xl, feedbackstyle::dialogPadding,
                               style::spacing::sm);
    layout->setSpacing(style::spacing::m);
    layout->addWidget(heading);
    layout->addWidget(avatar, 0, Qt::AlignHCenter);
    // Adds to the layout's own spacing of m, so the gap between picture and message comes to xl.
    layout->addSpacing(style::spacing::xl - style::spacing::m);
    layout->addWidget(m_message);
    // An empty detail gets no label at all; an empty one would still take a line and its spacing.
    if (!texts.detail.isEmpty()) {
        auto *detail = centredLabel(texts.detail, style::bodyFont(style::fontSize::caption),
                                    peoplestyle::colour::username, card);
        detail->setObjectName(QStringLiteral("dialogDetail"));
        layout->addWidget(detail);
    }
    auto *buttons = new QHBoxLayout;
    // Equal stretches on both sides keep the pair of buttons in the middle.
    buttons->addStretch(1);
    buttons->addWidget(m_first);
    buttons->addWidget(m_second);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setCard(card);
    setAccessibleName(texts.title);
}

QString RespondRequestDialog::message() const
{
    return m_message->text();
}
