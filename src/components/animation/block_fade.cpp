#include "components/animation/block_fade.h"

#include "components/animation/entry_fade.h"
#include "components/style/app_style.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// The widget as it paints itself, over nothing: the fade shows what lies behind the block.
QPixmap pictureOf(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

BlockFade::BlockFade(QWidget *content, QWidget *parent, bool shown)
    : QWidget(parent)
    , m_content(content)
    , m_shown(shown)
    , m_opacity(shown ? 1 : 0)
    , m_animation(new QVariantAnimation(this))
{
    content->setParent(this);
    content->show();
    QSizePolicy policy = content->sizePolicy();
    policy.setHeightForWidth(content->hasHeightForWidth());
    setSizePolicy(policy);
    m_animation->setDuration(int(kFade.count()));
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!m_fading)
            return; // set up for the next fade, not a frame of one
        m_opacity = value.toReal();
        if (m_arriving)
            m_arriving->setOpacity(m_opacity);
        else
            update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &BlockFade::finish);
    setVisible(shown);
}

bool BlockFade::fading() const
{
    return m_fading;
}

void BlockFade::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_animation->stop();
    m_fading = false;
    const bool fades = !EntryFade::instant() && parentWidget() && parentWidget()->isVisible();
    if (!fades) {
        m_opacity = shown ? 1 : 0;
        finish();
        return;
    }
    if (!shown) {
        // The look it leaves with, before its owner changes what it shows.
        dropArrivingFade();
        if (isVisible() && m_opacity > 0)
            m_leaving = pictureOf(m_content);
        if (m_leaving.isNull()) {
            m_opacity = 0;
            finish();
            return;
        }
        m_animation->setEasingCurve(style::easeIn());
    } else {
        // Arriving, the block is in place and answers the mouse at once; one opacity effect on
        // it while it fades, gone when the fade ends.
        m_leaving = {};
        m_arriving = new QGraphicsOpacityEffect(m_content);
        m_arriving->setOpacity(m_opacity);
        m_content->setGraphicsEffect(m_arriving);
        m_animation->setEasingCurve(style::easeOut());
        setVisible(true);
    }
    m_animation->setStartValue(m_opacity);
    m_animation->setEndValue(shown ? 1.0 : 0.0);
    m_fading = true;
    place();
    updateGeometry();
    m_animation->start();
}

void BlockFade::dropArrivingFade()
{
    if (m_arriving)
        m_content->setGraphicsEffect(nullptr); // deletes it
    m_arriving = nullptr;
}

void BlockFade::finish()
{
    m_fading = false;
    m_leaving = {};
    dropArrivingFade();
    setVisible(m_shown);
    place();
    updateGeometry();
    update();
}

void BlockFade::place()
{
    // While it fades out the block is laid out at its size but out of sight, above the top edge.
    const QRect inside(QPoint(0, 0), size());
    m_content->setGeometry(m_leaving.isNull() ? inside : inside.translated(0, -height() - 1));
}

QSize BlockFade::sizeHint() const
{
    if (!m_leaving.isNull())
        return m_leaving.deviceIndependentSize().toSize();
    return m_content->sizeHint();
}

QSize BlockFade::minimumSizeHint() const
{
    if (!m_leaving.isNull())
        return m_leaving.deviceIndependentSize().toSize();
    return m_content->minimumSizeHint();
}

bool BlockFade::hasHeightForWidth() const
{
    return m_leaving.isNull() && m_content->hasHeightForWidth();
}

int BlockFade::heightForWidth(int width) const
{
    return m_content->heightForWidth(width);
}

void BlockFade::paintEvent(QPaintEvent *)
{
    if (m_leaving.isNull() || m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(QPointF(0, 0), m_leaving);
}

void BlockFade::resizeEvent(QResizeEvent *)
{
    place();
}
