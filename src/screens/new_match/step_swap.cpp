/*
 * Replaces one child widget with another and cross-fades pictures of the two. showBody takes a
 * picture of the old body before deleting it, puts the live new body in place at once and lays a
 * cover with both pictures over it. The animation feeds its progress to the cover, and its end
 * hides the cover and drops the pictures.
 */
#include "screens/new_match/step_swap.h"

#include "components/animation/entry_fade.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

class StepSwap::Cover : public QWidget
{
public:
    explicit Cover(QWidget *parent)
        : QWidget(parent)
    {
        // The new body is live under the cover, so mouse events pass through to it during the
        // swap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPixmap before;
    QPixmap after;
    qreal progress = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Hides the live body below, which would otherwise show through the half-faded pictures.
        painter.fillRect(rect(), palette().window());
        QEasingCurve fadeOut(QEasingCurve::BezierSpline);
        fadeOut.addCubicBezierSegment(QPointF(0.55, 0.055), QPointF(0.675, 0.19), QPointF(1, 1));
        QEasingCurve fadeIn(QEasingCurve::BezierSpline);
        fadeIn.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1), QPointF(1, 1));
        const qreal outgoing = fadeOut.valueForProgress(progress);
        const qreal incoming = fadeIn.valueForProgress(progress);
        painter.setOpacity(1 - outgoing);
        painter.drawPixmap(QPointF((width() - before.deviceIndependentSize().width()) / 2, 0), before);
        painter.setOpacity(incoming);
        // At a width of 1000 the new picture starts 20 to the right, is 10 away when incoming is
        // 0.5 and ends in place.
        const qreal slide = 0.02 * width() * (1 - incoming);
        painter.drawPixmap(QPointF((width() - after.deviceIndependentSize().width()) / 2 + slide, 0), after);
    }
};

StepSwap::StepSwap(QWidget *parent)
    : QWidget(parent)
    , m_cover(new Cover(this))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("step_swap"));
    m_cover->hide();
    m_animation->setDuration(int(kSwap.count()));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_cover->progress = value.toReal();
        m_cover->update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_cover->hide();
        m_cover->before = {};
        m_cover->after = {};
    });
}

bool StepSwap::swapping() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void StepSwap::showBody(QWidget *body)
{
    QPixmap before;
    // If this does not hold, before stays null and the new body appears without a fade.
    if (m_current && isVisible() && !EntryFade::instant())
        before = m_current->grab();
    delete m_current;
    m_current = body;
    body->setParent(this);
    body->setGeometry(rect());
    body->show();
    if (before.isNull()) {
        // A stop before the end does not emit finished, so the cover is hidden here too.
        m_animation->stop();
        m_cover->hide();
        return;
    }
    m_cover->before = before;
    m_cover->after = body->grab();
    m_cover->progress = 0;
    m_cover->setGeometry(rect());
    // The body became a child after the cover, so it lies on top until the cover is raised.
    m_cover->raise();
    m_cover->show();
    // start() does nothing on a running animation, so a swap still under way is stopped first.
    m_animation->stop();
    m_animation->start();
}

void StepSwap::resizeEvent(QResizeEvent *)
{
    // There is no layout, so the body is sized by hand.
    if (m_current)
        m_current->setGeometry(rect());
    m_cover->setGeometry(rect());
}
