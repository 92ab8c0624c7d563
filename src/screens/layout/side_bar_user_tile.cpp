#include "screens/layout/side_bar_user_tile.h"
#include "components/text/display_text.h"
#include "platform/alive_check.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/layout/layout_style.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr int kHeight = 64;
constexpr int kAvailabilityIcon = 14;

struct AvailabilityLook {
    AppIcon icon;
    QRgb colour;
};

AvailabilityLook lookOf(UserAvailability availability)
{
    switch (availability) {
    case UserAvailability::partners: return {AppIcon::group, layoutstyle::colour::availablePartners};
    case UserAvailability::no: return {AppIcon::doNotDisturbOn, style::colour::red};
    case UserAvailability::everyone: break;
    }
    return {AppIcon::checkCircle, style::colour::green};
}

// The largest font no larger than the given size whose text fits the width.
QFont fitted(QFont font, const QString &text, qreal width)
{
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}
} // namespace

SideBarUserTile::SideBarUserTile(ImageLoader loadImage, QWidget *parent)
    : QAbstractButton(parent)
    , m_loadImage(std::move(loadImage))
{
    setObjectName(QStringLiteral("sideBarUserTile"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void SideBarUserTile::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    update();
}

void SideBarUserTile::setProfile(const QString &name, const QString &image, UserAvailability availability)
{
    m_name = displayText(name);
    m_availability = availability;
    setAccessibleName(m_name);
    setToolTip(m_name);
    if (image != m_image) {
        m_image = image;
        m_avatar = QPixmap();
        if (!image.isEmpty() && m_loadImage)
            spawn(loadAvatar(image), QStringLiteral("SideBarUserTile"));
    }
    update();
}

QString SideBarUserTile::availabilityText() const
{
    const auto &texts = appTexts().profile().availability();
    switch (m_availability) {
    case UserAvailability::partners: return texts.partners();
    case UserAvailability::no: return texts.no();
    case UserAvailability::everyone: break;
    }
    return texts.everyone();
}

void SideBarUserTile::retranslate()
{
    update();
}

QCoro::Task<> SideBarUserTile::loadAvatar(QString image)
{
    const AliveCheck alive(this);
    const ImageLoader load = m_loadImage;
    const QUrl url(image);
    QString file;
    try {
        auto pending = load(url);
        file = co_await std::move(pending);
    } catch (...) {
        logFailure(QStringLiteral("SideBarUserTile: the avatar could not be loaded: "), std::current_exception(),
                   AppLogger::Level::warning);
        co_return;
    }
    // Gone, or another picture asked for meanwhile.
    if (!alive || m_image != image)
        co_return;
    QImageReader reader(file);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        appLog().warning(QStringLiteral("SideBarUserTile: the avatar is not a readable image: ")
                         + reader.errorString());
        co_return;
    }
    m_avatar = QPixmap::fromImage(picture);
    update();
}

QSize SideBarUserTile::sizeHint() const
{
    return {layoutstyle::size::sideBarCollapsed, kHeight};
}

QRectF SideBarUserTile::avatarRect() const
{
    const qreal size = layoutstyle::size::avatar;
    const qreal left = (layoutstyle::size::sideBarCollapsed - size) / 2;
    return {left, (height() - size) / 2, size, size};
}

QRectF SideBarUserTile::nameRect() const
{
    const QRectF avatar = avatarRect();
    const qreal left = avatar.right() + style::spacing::sm;
    return {left, avatar.top(), qMax(0.0, width() - left - style::spacing::ml), avatar.height() / 2 + 2};
}

QRectF SideBarUserTile::availabilityRect() const
{
    const QRectF name = nameRect();
    return {name.left(), name.bottom(), name.width(), avatarRect().bottom() - name.bottom()};
}

bool SideBarUserTile::hitButton(const QPoint &pos) const
{
    return avatarRect().contains(pos) || (m_expanded && nameRect().contains(pos));
}

void SideBarUserTile::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(hitButton(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::mouseMoveEvent(event);
}

void SideBarUserTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF avatar = avatarRect();
    QPainterPath circle;
    circle.addEllipse(avatar);
    painter.fillPath(circle, QColor::fromRgba(layoutstyle::colour::avatarLoading));
    if (!m_avatar.isNull()) {
        painter.save();
        painter.setClipPath(circle);
        // Cover the circle, cropping the longer side.
        const QSizeF source = m_avatar.size();
        const qreal scale = qMax(avatar.width() / source.width(), avatar.height() / source.height());
        const QSizeF shown(source.width() * scale, source.height() * scale);
        painter.drawPixmap(QRectF(avatar.center().x() - shown.width() / 2, avatar.center().y() - shown.height() / 2,
                                  shown.width(), shown.height()),
                           m_avatar, QRectF(QPointF(0, 0), source));
        painter.restore();
    } else if (!m_name.isEmpty()) {
        painter.setPen(QColor::fromRgba(style::colour::background));
        painter.setFont(style::bodyFont(style::fontSize::family, QFont::Bold));
        painter.drawText(avatar, Qt::AlignCenter, m_name.left(1).toUpper());
    }
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.8), 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(avatar.adjusted(-3, -3, 3, 3));
    }
    if (!m_expanded)
        return;

    painter.setClipRect(QRectF(avatar.right(), 0, width() - avatar.right(), height()));
    const QRectF name = nameRect();
    painter.setPen(QColor::fromRgba(style::colour::white));
    painter.setFont(fitted(style::bodyFont(style::fontSize::body, QFont::Bold), m_name, name.width()));
    painter.drawText(name, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, m_name);

    const QRectF line = availabilityRect();
    const AvailabilityLook look = lookOf(m_availability);
    const QString text = availabilityText();
    const QFont font = fitted(style::bodyFont(style::fontSize::caption), text,
                              line.width() - kAvailabilityIcon - style::spacing::xxs);
    const qreal iconSize = qMin<qreal>(kAvailabilityIcon, QFontMetricsF(font).height());
    const QRectF icon(line.left(), line.top() + 3, iconSize, iconSize);
    paintIcon(painter, icon, look.icon, QColor::fromRgba(look.colour));
    painter.setPen(QColor::fromRgba(look.colour));
    painter.setFont(font);
    painter.drawText(QRectF(icon.right() + style::spacing::xxs, icon.top() - 2, line.width(), iconSize + 4),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
