/*
 * Draws a checkable row whose whole look follows one number, m_level, between 0 (off) and 1 (on).
 * QAbstractButton handles the clicks and keys and emits toggled(), which starts an animation from
 * the current level to the new end. Each step of the animation stores the level and asks for a
 * repaint, and paintEvent() derives the colours and the knob's position from it. The checked state
 * therefore changes at once, while the picture catches up.
 */
#include "screens/new_match/lan_toggle.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr QRgb kPurple = 0xFFB388FF;
constexpr int kHeight = 76;
constexpr int kIcon = 28;
constexpr int kTrackWidth = 46;
constexpr int kTrackHeight = 24;
constexpr std::chrono::milliseconds kChange{250};

// Blends each channel, alpha included, in a straight line: a channel going from 0.2 to 1 is 0.6 at
// t = 0.5. t is not clamped here, so callers keep it within 0 and 1.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace

LanToggle::LanToggle(QWidget *parent)
    : QAbstractButton(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("lan_toggle"));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(int(kChange.count()));
    m_animation->setEasingCurve(style::easeOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_level = value.toReal();
        update();
    });
    // toggled() also comes from setChecked(), so a change made by code is animated like a click.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_animation->stop();
        // Starting from the level on screen avoids a jump when the row is switched again midway:
        // switched off at 0.6, it runs from 0.6 down to 0.
        m_animation->setStartValue(m_level);
        m_animation->setEndValue(on ? 1.0 : 0.0);
        m_animation->start();
    });
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void LanToggle::retranslate()
{
    m_title = appTexts().lan().toggleTitle();
    m_subtitle = appTexts().lan().toggleSubtitle();
    setAccessibleName(m_title);
    setAccessibleDescription(m_subtitle);
    // The title and subtitle are painted by hand, so new texts appear only after a repaint.
    update();
}

QSize LanToggle::sizeHint() const
{
    return {400, kHeight};
}

void LanToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dim = style::withOpacity(style::colour::white, 0.45);
    const QColor lit = QColor::fromRgba(kPurple);
    const QColor accent = mix(dim, lit, m_level);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The outline doubles in width with keyboard focus, since a custom-painted button gets no
    // focus frame of its own.
    painter.setPen(QPen(mix(style::withOpacity(style::colour::white, 0.12), style::withOpacity(kPurple, 0.6), m_level),
                        hasFocus() ? 2 : 1));
    painter.setBrush(mix(style::withOpacity(style::colour::black, 0.2), style::withOpacity(kPurple, 0.12), m_level));
    painter.drawRoundedRect(box, style::radius::chip, style::radius::chip);
    const int pad = style::spacing::l;
    const QRectF icon(pad, (height() - kIcon) / 2.0, kIcon, kIcon);
    paintIcon(painter, icon, AppIcon::lan, accent);
    const qreal textLeft = icon.right() + style::spacing::m;
    // Two pads are taken off: one lies to the right of the track, the other keeps the text away
    // from it.
    const qreal textWidth = width() - textLeft - kTrackWidth - 2 * pad;
    painter.setPen(mix(style::withOpacity(style::colour::white, 0.7), Qt::white, m_level));
    painter.setFont(style::bodyFont(style::fontSize::field, QFont::DemiBold));
    painter.drawText(QRectF(textLeft, pad - 2, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setPen(style::withOpacity(style::colour::white, 0.55));
    painter.setFont(style::bodyFont(style::fontSize::caption));
    // Begins where the title's box ends (pad - 2 + 22) and stops 4 px above the bottom edge, at 72
    // of the 76 px.
    painter.drawText(QRectF(textLeft, pad + 20, textWidth, height() - pad - 24), Qt::AlignLeft | Qt::TextWordWrap,
                     m_subtitle);
    const QRectF track(width() - pad - kTrackWidth, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(style::withOpacity(style::colour::white, 0.2), lit, m_level));
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const qreal knob = kTrackHeight - 6;
    // The knob is 24 - 6 = 18 px wide and keeps 3 px from the track on every side. Its travel is
    // 46 - 18 - 6 = 22 px, so it starts 3 px from the track's left when off and 25 px when on.
    const qreal x = track.left() + 3 + (track.width() - knob - 6) * m_level;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}
