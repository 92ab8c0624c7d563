/*
 * Runs a widget's opacity from 0 to 1 once, after an optional pause. The constructor waits for the
 * target's Show event, or starts at once if the target is already visible; m_started keeps later
 * shows from running it again. Animation values go through setOpacity, which repaints the target
 * and emits opacityChanged. fadeInContainer feeds that signal into a graphics effect, so a
 * container fades together with its children.
 */
#include "components/animation/entry_fade.h"

#include "components/style/app_style.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

namespace {
bool g_instant = false;
}

EntryFade::EntryFade(QWidget *target, std::chrono::milliseconds delay)
    : QObject(target)
    , m_target(target)
    , m_delay(delay)
{
    if (g_instant) {
        m_opacity = 1.0;
        m_started = true;
        return;
    }
    target->installEventFilter(this);
    if (target->isVisible())
        start();
}

void EntryFade::setInstant(bool instant)
{
    g_instant = instant;
}

bool EntryFade::instant()
{
    return g_instant;
}

void EntryFade::finish()
{
    if (m_group)
        m_group->stop();
    // Set even if the target has not been shown yet, so that its first show does not start a fade
    // from 0.
    m_started = true;
    setOpacity(1.0);
}

bool EntryFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && event->type() == QEvent::Show && !m_started)
        start();
    return QObject::eventFilter(watched, event);
}

void EntryFade::start()
{
    m_started = true;
    m_group = new QSequentialAnimationGroup(this);
    if (m_delay.count() > 0)
        m_group->addPause(int(m_delay.count()));
    auto *fade = new QVariantAnimation(m_group);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(int(style::duration::fadeIn.count()));
    fade->setEasingCurve(style::easeOut());
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOpacity(value.toReal()); });
    m_group->addAnimation(fade);
    m_group->start(QAbstractAnimation::DeleteWhenStopped);
    // The group deletes itself once stopped; without this reset a later finish() would call stop()
    // on a dangling pointer.
    connect(m_group, &QObject::destroyed, this, [this] { m_group = nullptr; });
}

void EntryFade::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    if (m_target)
        m_target->update();
    emit opacityChanged(opacity);
}

void fadeInContainer(QWidget *container, std::chrono::milliseconds delay)
{
    if (g_instant)
        return;
    auto *effect = new QGraphicsOpacityEffect(container);
    effect->setOpacity(0);
    container->setGraphicsEffect(effect);
    auto *fade = new EntryFade(container, delay);
    QObject::connect(fade, &EntryFade::opacityChanged, container, [container, effect](qreal opacity) {
        effect->setOpacity(opacity);
        // setOpacity drops a repeated 1, so no later signal reaches the deleted effect.
        if (opacity >= 1.0)
            container->setGraphicsEffect(nullptr); // deletes the effect
    });
}
