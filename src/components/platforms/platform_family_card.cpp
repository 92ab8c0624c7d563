/*
 * Draws a family's frame and header and places its chips in a grid of three columns beneath. Chips
 * are child widgets that paint themselves; the card only passes their clicks to the callback and
 * changes no selection. After the callback's owner has updated a chip, it must call
 * selectionChanged(), which derives the active state again from the chips and animates the level
 * that colours the border, mark, name, dot and divider.
 */
#include "components/platforms/platform_family_card.h"

#include "components/animation/entry_fade.h"
#include "components/platforms/platform_chip.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kPadding = 20;
constexpr int kHeaderHeight = style::size::familyIconBox;
constexpr int kGap = 14;
constexpr int kChipGap = 10;

QColor blend(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Rounds up to full rows of three: 3 chips give 5 / 3 = 1 row, 4 give 6 / 3 = 2, and none gives 0.
int chipRows(int count)
{
    return (count + 2) / 3;
}

} // namespace

PlatformFamilyCard::PlatformFamilyCard(const PlatformDescriptor &family, const QList<PlatformDescriptor> &platforms,
                                       std::function<void(PlatformChip *)> onToggle, QWidget *parent)
    : QWidget(parent)
    , m_family(family)
    , m_activeAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("platform_family_") + family.name);
    setAccessibleName(family.name);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const PlatformDescriptor &platform : platforms) {
        auto *chip = new PlatformChip(platform, family.color, this);
        // Each connection keeps its own copy of the callback, so the constructor's argument need
        // not outlive the call.
        connect(chip, &QAbstractButton::clicked, this, [chip, onToggle] { onToggle(chip); });
        m_chips.append(chip);
    }
    // Must follow the loop, since active() reads the chips. The level is set directly, so a card
    // with a selected platform opens in its active look.
    m_activeLevel = active() ? 1 : 0;
    m_activeAnimation->setDuration(int(style::duration::dot.count()));
    connect(m_activeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_activeLevel = value.toReal();
        update();
    });
}

// Computed from the chips each time, so no second copy of the state can fall out of step with
// them.
bool PlatformFamilyCard::active() const
{
    for (const PlatformChip *chip : m_chips) {
        if (chip->selected())
            return true;
    }
    return false;
}

void PlatformFamilyCard::selectionChanged()
{
    const qreal target = active() ? 1 : 0;
    m_activeAnimation->stop();
    if (EntryFade::instant()) {
        m_activeLevel = target;
        update();
        return;
    }
    // Starting from the current level lets a quick second toggle reverse the colours smoothly. If
    // the target has not changed, as when a second chip is selected, the run goes from 1 to 1 and
    // nothing visibly moves.
    m_activeAnimation->setStartValue(m_activeLevel);
    m_activeAnimation->setEndValue(target);
    m_activeAnimation->start();
}

void PlatformFamilyCard::setFade(EntryFade *fade)
{
    m_fade = fade;
    if (fade)
        connect(fade, &EntryFade::opacityChanged, this, qOverload<>(&QWidget::update));
    // Opacity set on the card's painter does not reach child widgets, so the chips need the same
    // fade to appear together with the card.
    for (PlatformChip *chip : m_chips)
        chip->setFade(fade);
}

// The width is ignored because there are three columns at any width and chips have a fixed height.
// The fixed parts add up to 20 + 14 + 1 + 14 + 20 = 69 px, plus the header and the chip rows.
int PlatformFamilyCard::heightForWidth(int) const
{
    const int rows = chipRows(int(m_chips.size()));
    const int chips = rows * style::size::chipHeight + qMax(0, rows - 1) * kChipGap;
    return kPadding + kHeaderHeight + kGap + 1 + kGap + chips + kPadding;
}

QSize PlatformFamilyCard::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void PlatformFamilyCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChips();
}

void PlatformFamilyCard::layoutChips()
{
    const int inner = width() - 2 * kPadding;
    // At a width of 360 the inner width is 320 and each chip gets (320 - 20) / 3 = 100 px, at x =
    // 20, 130 and 240. The division drops up to 2 px on the right, and the lower bound keeps the
    // width positive in a very narrow card.
    const int chipWidth = qMax(1, (inner - 2 * kChipGap) / 3);
    // The same sum as in heightForWidth() and the divider's position; change them together or the
    // chips will overlap the header or leave the card. Rows are counted from the top, so extra
    // height stays empty at the bottom.
    const int top = kPadding + kHeaderHeight + kGap + 1 + kGap;
    for (int i = 0; i < m_chips.size(); ++i) {
        const int row = i / 3;
        const int column = i % 3;
        m_chips[i]->setGeometry(kPadding + column * (chipWidth + kChipGap),
                                top + row * (style::size::chipHeight + kChipGap), chipWidth, style::size::chipHeight);
    }
}

void PlatformFamilyCard::paintEvent(QPaintEvent *)
{
    using namespace style;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_fade)
        painter.setOpacity(m_fade->opacity());
    const qreal a = m_activeLevel;
    const QRgb family = m_family.color;

    const qreal w = 1.2;
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    painter.setPen(QPen(blend(withOpacity(colour::white, 0.07), withOpacity(family, 0.6), a), w));
    painter.setBrush(withOpacity(colour::black, 0.12));
    painter.drawRoundedRect(box, radius::card, radius::card);

    // First row: icon box, name, dot.
    const QRectF iconBox(kPadding, kPadding, size::familyIconBox, size::familyIconBox);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(family, 0.12));
    painter.drawRoundedRect(iconBox, radius::iconBox, radius::iconBox);
    const QColor iconColour = blend(withOpacity(colour::white, 0.54), withOpacity(family, 0.9), a);
    // 24 is twice the 12 px offset below, which centres the mark in its box.
    const int iconSide = size::familyIconBox - 24;
    painter.drawPixmap(iconBox.topLeft() + QPointF(12, 12),
                       tintedSvg(m_family.svgAsset, QSize(iconSide, iconSide), iconColour, devicePixelRatioF()));

    const qreal dot = size::familyDot;
    const QRectF dotRect(width() - kPadding - dot, iconBox.center().y() - dot / 2, dot, dot);
    // The name gets what is left between the icon box and the dot, less a gap on the left and 8 px
    // on the right, and is cut to that width.
    const QRectF nameRect(iconBox.right() + kGap, iconBox.top(), dotRect.left() - iconBox.right() - kGap - 8,
                          iconBox.height());
    QFont nameFont = bodyFont(fontSize::family, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    painter.setFont(nameFont);
    painter.setPen(blend(withOpacity(colour::white, 0.7), QColor(Qt::white), a));
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(nameFont).elidedText(m_family.name, Qt::ElideRight, int(nameRect.width())));

    painter.setBrush(withOpacity(family, a));
    // The ring fades out while the fill fades in: at a = 0.5 the ring's opacity is 0.12 and the
    // fill's 0.5. At 1 there is no ring at all.
    painter.setPen(a < 1 ? QPen(withOpacity(colour::white, 0.24 * (1 - a)), 1.5) : QPen(Qt::NoPen));
    painter.drawEllipse(dotRect.adjusted(0.75, 0.75, -0.75, -0.75));

    // Divider.
    const qreal dividerY = kPadding + kHeaderHeight + kGap;
    painter.setPen(Qt::NoPen);
    painter.setBrush(blend(withOpacity(colour::white, 0.05), withOpacity(family, 0.25), a));
    painter.drawRect(QRectF(kPadding, dividerY, width() - 2 * kPadding, 1));
}
