/*
 * Widens the side bar while the pointer is over it and narrows it again afterwards. Enter and
 * leave events go to setHovered(), which starts the animation or, in instant mode, jumps; either
 * way the width ends in setBoxWidth(), the one place that moves the box, the bar and the shadow
 * together. The shadow is a sibling of this widget, so it has to be placed, raised and painted
 * from here.
 */
#include "screens/layout/side_bar_frame.h"

#include "screens/layout/layout_style.h"
#include "screens/layout/side_bar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace {
bool g_instant = false;

// 2 + 10 = 12 px, the width of the strip the shadow is painted in.
constexpr int kShadowExtent = layoutstyle::size::shadowOffset + layoutstyle::size::shadowBlur;
} // namespace

// Shared by all frames and read when the hover state changes; an animation already running carries
// on.
void SideBarFrame::setInstant(bool instant)
{
    g_instant = instant;
}

bool SideBarFrame::instant()
{
    return g_instant;
}

// The shadow is created under the parent because a child of the frame would be clipped at the
// box's edge.
SideBarFrame::SideBarFrame(SideBar *bar, QWidget *parent)
    : QWidget(parent)
    , m_bar(bar)
    , m_shadow(new QWidget(parent))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("sideBarFrame"));
    m_bar->setParent(this);
    // The shadow lies over the content beside the box; the pointer goes through it.
    m_shadow->setObjectName(QStringLiteral("sideBarShadow"));
    m_shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Lets eventFilter() paint the shadow without a widget class of its own.
    m_shadow->installEventFilter(this);
    m_shadow->hide();
    m_animation->setDuration(int(layoutstyle::duration::sideBar.count()));
    m_animation->setEasingCurve(style::easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setBoxWidth(value.toInt()); });
    setBoxWidth(layoutstyle::size::sideBarCollapsed);
}

int SideBarFrame::targetWidth() const
{
    return m_hovered ? layoutstyle::size::sideBarExpanded : layoutstyle::size::sideBarCollapsed;
}

bool SideBarFrame::animating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void SideBarFrame::finishAnimation()
{
    if (!animating())
        return;
    m_animation->setCurrentTime(m_animation->duration());
    m_animation->stop();
    // Sets the final width directly, so the result does not rest on the animation having delivered
    // its last value.
    setBoxWidth(targetWidth());
}

void SideBarFrame::fitToParent()
{
    if (!parentWidget())
        return;
    // Keeps the current width and takes only the parent's height, so resizing the window during an
    // animation does not make the bar jump.
    setBoxWidth(width());
    // Above the content, which is created after the frame.
    raise();
    m_shadow->raise();
}

void SideBarFrame::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void SideBarFrame::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void SideBarFrame::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_shadow->setVisible(hovered);
    // The new run starts from the width reached so far: leaving at 170 px animates from 170 to 80,
    // with no jump to 250 first.
    m_animation->stop();
    if (g_instant) {
        setBoxWidth(targetWidth());
    } else {
        m_animation->setStartValue(width());
        m_animation->setEndValue(targetWidth());
        m_animation->start();
    }
    emit hoveredChanged(hovered);
}

void SideBarFrame::setBoxWidth(int boxWidth)
{
    const int fullHeight = parentWidget() ? parentWidget()->height() : height();
    setGeometry(0, 0, boxWidth, fullHeight);
    m_bar->setGeometry(0, 0, boxWidth, fullHeight);
    // Begins where the box ends: at 80 px wide it covers x = 80 to 92.
    m_shadow->setGeometry(boxWidth, 0, kShadowExtent, fullHeight);
}

void SideBarFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(style::colour::background));
}

bool SideBarFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_shadow && event->type() == QEvent::Paint) {
        QPainter painter(m_shadow);
        // Black at 54 %, 2 px to the right, fading out over the blur.
        const QColor shadow = QColor::fromRgba(layoutstyle::colour::shadow);
        // Three stops shape the fade: 54 % at the box's edge, 0.54 * 0.45, about 24 %, a third of
        // the way across (4 / 12), and nothing at the far end.
        QLinearGradient gradient(0, 0, m_shadow->width(), 0);
        QColor edge = shadow;
        gradient.setColorAt(0, edge);
        edge.setAlphaF(shadow.alphaF() * 0.45);
        gradient.setColorAt(qreal(layoutstyle::size::shadowOffset + 2) / kShadowExtent, edge);
        edge.setAlphaF(0);
        gradient.setColorAt(1, edge);
        painter.fillRect(m_shadow->rect(), gradient);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
