/*
 * Paints a participant's name, picture and status icons as a rounded translucent bar. setValues()
 * is the entry for data: it stores the values, starts loading a picture when its address changes
 * and asks for a new layout and repaint. Compact or not is derived from the width whenever it is
 * needed, so a resize alone changes the look, the height and the accessible name. The picture
 * arrives later through a coroutine, and until then the account icon is painted.
 */
#include "screens/room/participant_info_bar.h"

#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "platform/alive_check.h"
#include "platform/spawn.h"
#include "screens/room/room_style.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kAvatar = 24;
constexpr int kNameSize = 12;
constexpr int kCompactNameSize = 10;
constexpr int kUsernameSize = 10;
constexpr int kIcon = 14;
constexpr int kCompactIcon = 12;

// Sizes shared by heightForWidth() and paintEvent(); taking them from one place keeps the reserved
// height in step with what is painted.
struct Metrics {
    int margin;
    int padding;
    qreal radius;
    int icon;
    int nameSize;
};

Metrics metricsFor(bool compact)
{
    if (compact)
        return {style::spacing::xxs, style::spacing::xxs, 8, kCompactIcon, kCompactNameSize};
    return {style::spacing::s, style::spacing::s, 12, kIcon, kNameSize};
}
} // namespace

ParticipantInfoBar::ParticipantInfoBar(ImageLoader loadImage, QWidget *parent)
    : QWidget(parent)
    , m_loadImage(std::move(loadImage))
{
    setObjectName(QStringLiteral("participantInfoBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool ParticipantInfoBar::isCompact() const
{
    return width() < roomstyle::size::compactInfoBarBelow;
}

// With a user row its name is taken as it is, even when empty; the fallback to the identity
// applies to the participant's own name.
QString ParticipantInfoBar::shownName() const
{
    if (m_values.user)
        return m_values.user->name;
    return m_values.name.isEmpty() ? m_values.identity : m_values.name;
}

QString ParticipantInfoBar::shownUsername() const
{
    if (!m_values.user || isCompact())
        return {};
    return QLatin1Char('@') + m_values.user->username;
}

void ParticipantInfoBar::setValues(const Values &values)
{
    // Equal values end here, so repeated updates cost neither a layout nor a repaint.
    if (values == m_values)
        return;
    const QString thumb = values.user ? values.user->thumb : QString();
    m_values = values;
    // Compared by address, so a change of microphone or signal does not load the picture again.
    // The old picture is dropped at once, so that it does not stand beside the next user's name
    // while the new one loads.
    if (thumb != m_avatarFor) {
        m_avatarFor = thumb;
        m_avatar = QPixmap();
        if (!thumb.isEmpty() && m_loadImage)
            spawn(loadAvatar(thumb), QStringLiteral("ParticipantInfoBar"));
    }
    updateGeometry();
    updateAccessibleName();
    update();
}

// The address is taken by value because the coroutine outlives the call that started it. The
// widget may be destroyed during the wait, so no member is touched afterwards until alive has been
// checked.
QCoro::Task<> ParticipantInfoBar::loadAvatar(QString thumb)
{
    const AliveCheck alive(this);
    const auto load = m_loadImage;
    QString path;
    try {
        auto loading = load(QUrl(thumb));
        path = co_await std::move(loading);
    } catch (...) {
        // The account icon stands in for a picture that cannot be had.
        path.clear();
    }
    // The second test drops a late result: if A is requested and then B, m_avatarFor is B when A
    // arrives, and A is ignored.
    if (!alive || thumb != m_avatarFor)
        co_return;
    // An empty path, or a file that cannot be read as a picture, leaves a null pixmap, for which
    // paintEvent() draws the account icon.
    m_avatar = path.isEmpty() ? QPixmap() : QPixmap(path);
    update();
}

void ParticipantInfoBar::updateAccessibleName()
{
    QString name = shownName();
    if (!shownUsername().isEmpty())
        name += QLatin1Char(' ') + shownUsername();
    setAccessibleName(name);
}

// Decides on compact by the width asked about, not the current one, since a layout may ask before
// it resizes the bar.
int ParticipantInfoBar::heightForWidth(int width) const
{
    const bool compact = width < roomstyle::size::compactInfoBarBelow;
    const Metrics m = metricsFor(compact);
    int content = QFontMetrics(style::bodyFont(m.nameSize, QFont::Bold)).height();
    if (!compact) {
        if (m_values.user)
            content += QFontMetrics(style::bodyFont(kUsernameSize)).height();
        // The avatar sets a minimum for the content: text lines of 15 and 12 px give 27, while a
        // name of 15 px alone is raised to 24.
        content = qMax(content, kAvatar);
    }
    return content + 2 * m.padding + 2 * m.margin;
}

QSize ParticipantInfoBar::sizeHint() const
{
    // A bar without a width yet is measured as if it were 200 wide.
    return {200, heightForWidth(width() > 0 ? width() : 200)};
}

void ParticipantInfoBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compact or not follows the width.
    updateAccessibleName();
}

void ParticipantInfoBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool compact = isCompact();
    const Metrics m = metricsFor(compact);
    const QRectF bar = QRectF(rect()).adjusted(m.margin, m.margin, -m.margin, -m.margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::withOpacity(style::colour::black, 0.6));
    painter.drawRoundedRect(bar, m.radius, m.radius);

    const QRectF inner = bar.adjusted(m.padding, m.padding, -m.padding, -m.padding);
    qreal left = inner.left();
    if (!compact) {
        const QRectF avatar(left, inner.center().y() - kAvatar / 2.0, kAvatar, kAvatar);
        if (!m_avatar.isNull()) {
            // The clip rounds the picture; restoring the painter removes it again, or the icons
            // and the text would be cut to the circle.
            painter.save();
            QPainterPath circle;
            circle.addEllipse(avatar);
            painter.setClipPath(circle);
            painter.drawPixmap(avatar.toRect(), m_avatar);
            painter.restore();
        } else {
            paintIcon(painter, avatar, AppIcon::accountCircle, style::withOpacity(style::colour::white, 0.7));
        }
        left += kAvatar + style::spacing::s;
    }

    // The status icons from the right edge.
    QList<QPair<AppIcon, QColor>> icons;
    // A screen share shows the monitor in place of the microphone, whatever audioOn says.
    if (m_values.isScreenShare)
        icons.append({AppIcon::monitor, Qt::white});
    else if (m_values.audioOn)
        icons.append({AppIcon::mic, Qt::white});
    else
        icons.append({AppIcon::micOff, QColor::fromRgba(roomstyle::colour::red)});
    switch (m_values.quality) {
    // An unknown quality adds no icon, so the row has two icons instead of three and the text
    // gains the room.
    case ConnectionQuality::unknown: break;
    case ConnectionQuality::excellent:
        icons.append({AppIcon::signalCellularAlt, QColor::fromRgba(roomstyle::colour::green)});
        break;
    case ConnectionQuality::good:
        icons.append({AppIcon::signalCellularAlt, QColor::fromRgba(roomstyle::colour::orange)});
        break;
    case ConnectionQuality::poor:
        icons.append({AppIcon::signalCellularNoInternet, QColor::fromRgba(roomstyle::colour::red)});
        break;
    }
    if (m_values.isEncrypted)
        icons.append({AppIcon::lock, QColor::fromRgba(roomstyle::colour::green)});
    else
        icons.append({AppIcon::lockOpen, QColor::fromRgba(roomstyle::colour::red)});
    qreal right = inner.right();
    // The list is in reading order but is drawn backwards from the right edge, so the lock sits
    // outermost. Afterwards right marks where the text has to end.
    for (qsizetype i = icons.size() - 1; i >= 0; --i) {
        const QRectF box(right - m.icon, inner.center().y() - m.icon / 2.0, m.icon, m.icon);
        paintIcon(painter, box, icons[i].first, icons[i].second);
        right -= m.icon + style::spacing::xxs;
    }

    // The text gets what is left between avatar and icons; in a very narrow bar the width stops at
    // 0 instead of turning negative.
    const QRectF text(left, inner.top(), qMax<qreal>(0, right - left - style::spacing::xxs), inner.height());
    const QFont nameFont = style::bodyFont(m.nameSize, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    const QString username = shownUsername();
    const QFont userFont = style::bodyFont(kUsernameSize);
    const QFontMetrics userMetrics(userFont);
    // Name and username are centred as one block: heights of 15 and 12 make 27, so the name starts
    // 13.5 above the centre. Without a username the name alone is centred.
    const qreal block = nameMetrics.height() + (username.isEmpty() ? 0 : userMetrics.height());
    qreal y = text.center().y() - block / 2;
    painter.setFont(nameFont);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(text.left(), y, text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(displayText(shownName()), Qt::ElideRight, int(text.width())));
    if (!username.isEmpty()) {
        y += nameMetrics.height();
        painter.setFont(userFont);
        painter.setPen(style::withOpacity(style::colour::white, 0.7));
        painter.drawText(QRectF(text.left(), y, text.width(), userMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         userMetrics.elidedText(displayText(username), Qt::ElideRight, int(text.width())));
    }
}
