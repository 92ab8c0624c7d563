/*
 * Puts the crop area above a cancel and an accept button, which end the dialog through QDialog's
 * reject and accept. The dialog keeps no copy of the cut: croppedImage asks the area each time, so
 * the dialog must still exist when it is called. encodeAvatarJpeg is a separate step that turns
 * such an image into JPEG bytes.
 */
#include "screens/settings/square_crop_dialog.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/settings/square_crop_area.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int jpegQuality = 80;

} // namespace

SquareCropDialog::SquareCropDialog(const QImage &image, QWidget *parent)
    : QDialog(parent)
    , m_area(new SquareCropArea(image, this))
    , m_cancel(new QPushButton(this))
    , m_accept(new QPushButton(this))
{
    setObjectName(QStringLiteral("square_crop_dialog"));
    setWindowTitle(appTexts().profile().title());
    setModal(true);
    // The mask drops the alpha byte and the padding keeps leading zeros, so 0xFF0A1B2C becomes
    // #0a1b2c.
    setStyleSheet(QStringLiteral("QDialog { background: #%1; }")
                      .arg(style::colour::cardBackground & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    m_cancel->setObjectName(QStringLiteral("crop_cancel"));
    m_accept->setObjectName(QStringLiteral("crop_accept"));
    m_cancel->setText(appTexts().utils().cancel());
    m_accept->setText(appTexts().utils().accept());
    m_accept->setDefault(true);
    m_accept->setAutoDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::spacing::xl, style::spacing::xl, style::spacing::xl, style::spacing::xl);
    layout->setSpacing(style::spacing::l);
    layout->addWidget(m_area, 1);
    layout->addLayout(buttons);
    setTabOrder(m_area, m_cancel);
    setTabOrder(m_cancel, m_accept);
    // The arrow keys work on the square at once, without a click or Tab first.
    m_area->setFocus(Qt::OtherFocusReason);
    resize(640, 560);
}

QImage SquareCropDialog::croppedImage() const
{
    return m_area->croppedImage();
}

QByteArray encodeAvatarJpeg(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: a transparent picture goes onto white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before it is
        // saved.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // The format is named because a buffer has no file suffix to derive it from.
    if (!flat.save(&buffer, "JPG", jpegQuality))
        return {};
    return bytes;
}
