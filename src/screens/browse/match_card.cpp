/*
 * Measures a match card once for a width and paints it from those measurements. layOutMatchCard()
 * stacks picture, title, date and status chip from top to bottom in coordinates relative to the
 * card's corner; paintMatchCard() moves them to the box's position and draws from back to front.
 * Both take their fonts from the same small helpers, so the drawn text fits what was measured.
 */
#include "screens/browse/match_card.h"

#include "components/i18n/language_follower.h"
#include "components/media/game_images.h"
#include "components/platforms/match_platforms.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "i18n/date_patterns.h"
#include "models/platform_catalogue.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kBoxRadius = 16;
constexpr qreal kPictureRadius = 12;
constexpr qreal kPictureAspect = 0.6; // of the card's width
constexpr int kInner = 12; // the texts' side margins
constexpr int kTitleGap = 10;
constexpr int kDateGap = 4;
constexpr int kChipGap = 12;
constexpr int kBottom = 14;
constexpr int kTitleFont = 17;
constexpr int kDateFont = 14;
constexpr int kChipFont = 12;
constexpr int kChipPadX = 10;
constexpr int kChipPadY = 4;
constexpr qreal kChipRadius = 8;
constexpr int kBadgeIcon = 15;
constexpr int kBadgePad = 6;
constexpr int kBadgeInset = 8;
constexpr QRgb kTitle = 0xFF18FFFF;
constexpr QRgb kBox = 0xFF140A2A;
constexpr char16_t kDatePattern[] = u"EEEE, d MMMM yyyy - hh:mm a";

QFont titleFont()
{
    return style::bodyFont(kTitleFont, QFont::DemiBold);
}

QFont dateFont()
{
    return style::bodyFont(kDateFont);
}

QFont chipFont()
{
    return style::bodyFont(kChipFont, QFont::Bold);
}

// Moves each channel the given part of the way to white: 0.5 with an amount of 0.6 becomes 0.8.
// The tint's alpha is dropped and the result is opaque.
QColor towardsWhite(QRgb tint, qreal amount)
{
    const QColor c = QColor::fromRgba(tint);
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * amount), float(c.greenF() + (1 - c.greenF()) * amount),
                            float(c.blueF() + (1 - c.blueF()) * amount));
}

void paintBadge(QPainter &painter, const QRectF &picture, int rawgId, qreal ratio)
{
    const QRgb tint = platformTint(rawgId);
    const QPixmap mark = tintedSvg(platformInfoForRawgId(rawgId).svgAsset, QSize(kBadgeIcon * 3, kBadgeIcon),
                                   towardsWhite(tint, 0.6), ratio);
    // The pixmap's size is in device pixels; dividing by its ratio gives the logical size used for
    // placing it, so 90 by 30 at ratio 2 counts as 45 by 15.
    const QSizeF markSize = QSizeF(mark.size()) / mark.devicePixelRatio();
    // A narrow mark still gets a square plate: 10 wide is taken as 15, plus 6 of padding on each
    // side, which makes 27 by 27.
    const qreal width = qMax<qreal>(kBadgeIcon, markSize.width());
    const QRectF plate(picture.left() + kBadgeInset, picture.top() + kBadgeInset, width + 2 * kBadgePad,
                       kBadgeIcon + 2 * kBadgePad);
    painter.setPen(Qt::NoPen);
    // The glow in the tint, a few widening plates fading out.
    for (int ring = 3; ring >= 1; --ring) {
        const qreal grow = ring * 2.0;
        // The rings share one opacity and overlap, so the glow is strongest next to the plate,
        // where three layers lie, and weakest at the outer edge with one.
        painter.setBrush(style::withOpacity(tint, 0.10));
        painter.drawRoundedRect(plate.adjusted(-grow, -grow, grow, grow), 8 + grow, 8 + grow);
    }
    painter.setBrush(style::withOpacity(style::colour::black, 0.6));
    painter.drawRoundedRect(plate, 8, 8);
    painter.drawPixmap(QPointF(plate.center().x() - markSize.width() / 2, plate.center().y() - markSize.height() / 2),
                       mark);
}

} // namespace

QString matchStatusText(MatchStatus status)
{
    const MatchStatusTexts texts = appTexts().match().status();
    switch (status) {
    case MatchStatus::waiting: return texts.waiting();
    case MatchStatus::running: return texts.running();
    case MatchStatus::finished: return texts.finished();
    case MatchStatus::cancelled: return texts.cancelled();
    }
    // Reached only by a value outside the four cases, which then reads as waiting;
    // matchStatusColour() falls back the same way, so text and colour agree.
    return texts.waiting();
}

QRgb matchStatusColour(MatchStatus status)
{
    switch (status) {
    case MatchStatus::waiting: return 0xFFFFD740;
    case MatchStatus::running: return 0xFF69F0AE;
    case MatchStatus::finished: return 0xFF607D8B;
    case MatchStatus::cancelled: return 0xFFFF5252;
    }
    return 0xFFFFD740;
}

MatchCardGeometry layOutMatchCard(const MatchWithGame &row, int width)
{
    MatchCardGeometry geometry;
    // Keeps the text width positive on a very narrow card: a width of 20 would otherwise give -4.
    const qreal inner = qMax(1, width - 2 * kInner);
    const QFontMetricsF title(titleFont());
    const QFontMetricsF date(dateFont());
    const QFontMetricsF chip(chipFont());
    qreal y = 0;
    // A card 300 wide gets a picture 180 high; rounding keeps the lower edge on a whole unit.
    geometry.picture = QRectF(0, 0, width, qRound(width * kPictureAspect));
    y = geometry.picture.bottom() + kTitleGap;
    geometry.titleText = title.elidedText(displayText(row.match.title), Qt::ElideRight, inner);
    geometry.title = QRectF(kInner, y, inner, title.height());
    y = geometry.title.bottom() + kDateGap;
    const AppLocale language = appTexts().language();
    // Every card of a width gets the same height: two lines for the date when a long one (the
    // longest weekday and month) would not fit in one.
    const QString longest = formatDatePattern(QDateTime(QDate(2027, 9, 29), QTime(12, 30)), kDatePattern, language);
    // The sample date decides, not this card's own, so a card with a short date also reserves two
    // lines when the sample needs them.
    const int lines = date.horizontalAdvance(longest) > inner ? 2 : 1;
    geometry.date = QRectF(kInner, y, inner, date.lineSpacing() * lines);
    geometry.dateText = formatDatePattern(row.match.date.toLocalTime(), kDatePattern, language);
    // A single line is cut with an ellipsis if it is still too long; with two lines the text stays
    // whole and is wrapped when painted.
    if (lines == 1)
        geometry.dateText = date.elidedText(displayText(geometry.dateText), Qt::ElideRight, inner);
    y = geometry.date.bottom() + kChipGap;
    geometry.statusText = matchStatusText(row.match.status);
    // The chip is as wide as its text plus 10 on each side, so a text of 60 gives 80, but never
    // wider than the text column.
    const qreal chipWidth = qMin(inner, chip.horizontalAdvance(geometry.statusText) + 2 * kChipPadX);
    geometry.chip = QRectF(kInner, y, chipWidth, chip.height() + 2 * kChipPadY);
    // Font heights can be fractions, so the total is rounded up to keep the bottom margin from
    // being cut.
    geometry.height = qCeil(geometry.chip.bottom() + kBottom);
    return geometry;
}

void paintMatchCard(QPainter &painter, const QRectF &box, const MatchWithGame &row, const MatchCardGeometry &geometry,
                    const MatchCardPicture &picture, qreal ratio)
{
    // Paired with the restore() at the end, so the caller gets its painter back with its own pen,
    // brush, font and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft dark shadow under the box.
    for (int ring = 1; ring <= 3; ++ring) {
        painter.setBrush(style::withOpacity(style::colour::black, 0.14));
        // Each ring is shifted down by 2: the third reaches 3 to the sides, 1 above and 5 below
        // the box, which stays within kMatchCardShadow.
        painter.drawRoundedRect(box.adjusted(-ring, -ring + 2, ring, ring + 2), kBoxRadius + ring, kBoxRadius + ring);
    }
    painter.setBrush(QColor::fromRgba(kBox));
    painter.drawRoundedRect(box, kBoxRadius, kBoxRadius);

    const QPointF origin = box.topLeft();
    const QRectF pictureBox = geometry.picture.translated(origin);
    // The state is carried as a plain int and cast here, so it must hold a valid
    // GameImages::Picture value.
    paintGameImageCard(painter, pictureBox, kPictureRadius, row.game.name, GameImages::Picture(picture.state),
                       picture.pixmap, GameImages::Fade{picture.placeholderOpacity, picture.opacity}, ratio);
    paintBadge(painter, pictureBox, rawgId(row.match.platform), ratio);

    painter.setFont(titleFont());
    painter.setPen(QColor::fromRgba(kTitle));
    painter.drawText(geometry.title.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, geometry.titleText);
    painter.setFont(dateFont());
    painter.setPen(style::withOpacity(style::colour::white, 0.7));
    // Wrapping is what fills the second line when the layout reserved one; a date that needs only
    // one stays at the top.
    painter.drawText(geometry.date.translated(origin), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     geometry.dateText);

    const QRectF chip = geometry.chip.translated(origin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(matchStatusColour(row.match.status)));
    painter.drawRoundedRect(chip, kChipRadius, kChipRadius);
    painter.setFont(chipFont());
    painter.setPen(QColor::fromRgba(style::colour::black));
    painter.drawText(chip, Qt::AlignCenter, geometry.statusText);

    painter.restore();
}

void paintMatchCardHighlight(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.7), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width of 1.5, so the whole stroke falls inside the box.
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), kBoxRadius, kBoxRadius);
    painter.restore();
}
