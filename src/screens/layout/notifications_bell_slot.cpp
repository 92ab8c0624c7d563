/*
 * Reserves the bell's place in the top bar and paints a still glyph there, taking its tooltip and
 * accessible name from the current language.
 */
#include "screens/layout/notifications_bell_slot.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "screens/layout/layout_style.h"

#include <QPainter>

NotificationsBellSlot::NotificationsBellSlot(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationsBell"));
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void NotificationsBellSlot::retranslate()
{
    const QString label = appTexts().header().notifications();
    setToolTip(label);
    setAccessibleName(label);
}

QSize NotificationsBellSlot::sizeHint() const
{
    const int icon = layoutstyle::size::bellIcon;
    // The gap is added to the width only: 28 px of icon plus 50 px, with padding on both sides.
    return {icon + 2 * style::spacing::s + layoutstyle::size::bellGap, icon + 2 * style::spacing::s};
}

void NotificationsBellSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal icon = layoutstyle::size::bellIcon;
    // Placed from the left edge and not centred, so the gap stays on the right.
    const QRectF glyph(style::spacing::s, (height() - icon) / 2, icon, icon);
    paintIcon(painter, glyph, AppIcon::notifications, QColor::fromRgba(style::colour::white));
}
