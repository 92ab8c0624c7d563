/*
 * Paints a step caption and three bars whose width and opacity follow an animated level. setStep
 * records the levels as they stand and starts the animation, which moves each one from there to 1
 * or 0 and repaints. The caption is a child in the layout, while the bars are painted in a strip
 * the layout leaves free below it.
 */
#include "screens/new_match/wizard_step_header.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"

#include <QAccessible>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kBarWidth = 36; // an inactive bar; an active one is twice as wide
constexpr int kBarHeight = 6;
constexpr int kBarGap = 8;
constexpr int kCaptionSize = 13;
constexpr std::chrono::milliseconds kBarChange{300};

} // namespace

WizardStepHeader::WizardStepHeader(QWidget *parent)
    : QWidget(parent)
    , m_caption(new PlainText({}, this))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("wizard_step_header"));
    m_caption->setObjectName(QStringLiteral("wizard_step_caption"));
    m_caption->setTextFont(style::bodyFont(kCaptionSize, QFont::Bold));
    m_caption->setColour(QColor::fromRgba(style::scheme::primary));
    m_caption->setAlignment(Qt::AlignHCenter);
    m_caption->setLetterSpacing(1.5);
    auto *column = new QVBoxLayout(this);
    // The bottom margin keeps the bars' strip free, with a gap above it; sizeHint adds the same
    // height.
    column->setContentsMargins(0, 0, 0, kBarHeight + style::spacing::s);
    column->addWidget(m_caption);
    m_animation->setDuration(int(kBarChange.count()));
    m_animation->setEasingCurve(style::easeOut());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        // Going from step 0 to 1, bar 1 is at 0.5 when t is 0.5, while bar 0 stays at 1 because
        // its start and target are equal.
        for (int i = 0; i < 3; ++i)
            m_levels[i] = m_from[i] + ((i <= m_step ? 1.0 : 0.0) - m_from[i]) * t;
        update();
    });
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void WizardStepHeader::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    // Starting from the levels shown now keeps the bars from jumping when the step changes in
    // mid-animation.
    for (int i = 0; i < 3; ++i)
        m_from[i] = m_levels[i];
    m_animation->stop();
    m_animation->start();
    retranslate();
}

QString WizardStepHeader::caption() const
{
    return m_caption->text();
}

qreal WizardStepHeader::barLevel(int bar) const
{
    return bar >= 0 && bar < 3 ? m_levels[bar] : 0;
}

void WizardStepHeader::retranslate()
{
    const auto wizard = appTexts().createMatch().wizard();
    // A step other than 0 or 1 gets the third caption.
    const QString caption = m_step == 0 ? wizard.step1() : m_step == 1 ? wizard.step2() : wizard.step3();
    m_caption->setText(caption);
    m_caption->setAccessibleName(caption);
    setAccessibleName(caption);
}

QSize WizardStepHeader::sizeHint() const
{
    const QSize caption = m_caption->sizeHint();
    // The width 4 * 36 * 3 is 432, well above the 3 * 72 + 2 * 8 = 232 that three lit bars take.
    return {std::max(caption.width(), 4 * kBarWidth * 3), caption.height() + kBarHeight + style::spacing::s};
}

void WizardStepHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The row is measured first so that it can be centred: at rest on step 0 it is 72 + 36 + 36 +
    // 16 = 160 wide. The total changes with the levels, so the whole row shifts while a bar grows.
    qreal total = 2 * kBarGap;
    for (qreal level : m_levels)
        total += kBarWidth * (1 + level);
    qreal x = (width() - total) / 2;
    const qreal y = height() - kBarHeight;
    for (qreal level : m_levels) {
        const qreal w = kBarWidth * (1 + level);
        QColor colour = QColor::fromRgba(style::scheme::primary);
        // Opacity runs from 0.25 for an unlit bar to 1 for a lit one.
        colour.setAlphaF(0.25 + 0.75 * level);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, y, w, kBarHeight), kBarHeight / 2.0, kBarHeight / 2.0);
        x += w + kBarGap;
    }
}
