/*
 * Turns one message row into geometry, then paints from it. layOutRow measures the separator,
 * text, name, fold link, failure lines, time and avatar, and stores rectangles relative to the
 * row's top left together with the areas that react to clicks. paintRow moves the painter to the
 * row and draws into those rectangles without measuring the bubble again, so both methods must use
 * the same fonts for the same parts. The match chat differs by its avatars, sender names and
 * mentions.
 */
#include "screens/chat/message_delegate.h"

#include "components/i18n/language_follower.h"
#include "components/media/round_avatar.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "components/text/web_links.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/day_separator.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace {

using namespace chatstyle;

// Returns the start and length of one capture group for each match, counted in UTF-16 units as
// QTextLayout's format ranges are.
QList<std::pair<int, int>> spansOf(const QRegularExpression &pattern, const QString &text, int group)
{
    QList<std::pair<int, int>> spans;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        spans.append({int(match.capturedStart(group)), int(match.capturedLength(group))});
    }
    return spans;
}

// The rectangles a span of characters covers, line by line, relative to the text's origin.
QList<QRect> spanRects(const QTextLayout &layout, int start, int length, int lines)
{
    QList<QRect> rects;
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        // The span is clipped to the line. A span of characters 15 to 24 over lines that hold 10
        // to 19 and 20 to 29 gives one rectangle for 15 to 19 and another for 20 to 24.
        const int from = std::max(start, line.textStart());
        const int to = std::min(start + length, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        // In right-to-left text the end of a span lies left of its start, so the two x values are
        // ordered before they make a rectangle.
        const qreal x1 = line.cursorToX(from);
        const qreal x2 = line.cursorToX(to);
        rects.append(QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()))
                         .toAlignedRect());
    }
    return rects;
}

// Delivered and read share an icon; paintRow tells them apart by colour.
AppIcon statusIconOf(MessageTick tick)
{
    switch (tick) {
    case MessageTick::clock: return scheduleIcon;
    case MessageTick::sent: return AppIcon::check;
    case MessageTick::delivered:
    case MessageTick::read: return doneAllIcon;
    case MessageTick::failed: return AppIcon::errorOutline;
    case MessageTick::none: break;
    }
    return AppIcon::none;
}

} // namespace

QList<std::pair<int, int>> linkSpans(const QString &text)
{
    return webLinkSpans(text);
}

QList<std::pair<int, int>> mentionSpans(const QString &text)
{
    // The "@" must open the text or follow white space, and the span runs to the next white space.
    // In "hi @bob, a@b" the only span is {3, 5}, the comma included, since the second "@" follows
    // a letter.
    static const QRegularExpression pattern(QStringLiteral(R"((?:^|(?<=\s))(@\S+))"));
    return spansOf(pattern, text, 1);
}

MessageDelegate::MessageDelegate(const MessageListModel *model, MessageListKind kind, QObject *parent)
    : KeyedRowDelegate(model, parent)
    , m_kind(kind)
{
}

// Works downwards with y as the top of the bubble. Widths come first, because the text's wrapping
// decides its height, and the bubble's final width is known only after every part has been
// measured.
MessageLayout MessageDelegate::layOutRow(const MessageRow &row, int width, const QStyleOptionViewItem &) const
{
    MessageLayout out;
    const bool match = m_kind == MessageListKind::match;
    const QFont textFontValue = style::bodyFont(textFont);
    const QFont small = style::bodyFont(smallFont);
    const QFontMetrics smallMetrics(small);
    int y = 0;

    if (!row.separator.isEmpty()) {
        const DaySeparator separator(row.separator);
        // The separator is part of the row below it and pushes the bubble down by its height.
        out.separatorPill = separator.pill(width, y);
        y += separator.height();
    }

    // The time and, on own bubbles, the status icon sit at the bottom right of the bubble.
    const int timeWidth = smallMetrics.horizontalAdvance(row.time);
    const int trailing = timeWidth + (row.own ? 4 + statusIcon : 0);
    // Reserved on every row of a match chat, also where no avatar is drawn, so the bubbles of a
    // group line up.
    const int avatarSpace = match ? avatar + (row.own ? 2 : 6) : 0;
    const int maxBubble = int(width * maxBubbleShare());
    // Room for the time and status is kept beside the text from the start, so the two cannot
    // overlap. In a user chat 400 wide the bubble may take 300; with a padding of 10 and a
    // trailing width of 40 the text gets 300 - 20 - 8 - 40 = 232. The floor of 40 keeps a very
    // narrow row from a zero or negative width.
    const int textWidth = std::max(40, maxBubble - 2 * bubblePadding - 8 - trailing);

    // What is laid out stops at the display bound: a megabyte message would cost seconds at
    // every width (copying the message still takes it whole).
    const QString content = displayText(row.item.message.content);
    // Shared because a QTextLayout cannot be copied, while the MessageLayout that carries it to
    // paintRow can.
    auto text = std::make_shared<QTextLayout>(content, textFontValue);
    QTextOption wrap;
    // A word longer than the line, such as a long address, breaks inside instead of running out of
    // the bubble.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setTextOption(wrap);
    QList<QTextLayout::FormatRange> formats;
    const auto links = linkSpans(content);
    for (const auto &[start, length] : links) {
        QTextLayout::FormatRange range{start, length, {}};
        range.format.setForeground(QColor::fromRgba(chatstyle::link));
        formats.append(range);
    }
    const auto mentions = match ? mentionSpans(content) : QList<std::pair<int, int>>{};
    for (const auto &[start, length] : mentions) {
        QTextLayout::FormatRange range{start, length, {}};
        range.format.setForeground(QColor::fromRgba(matchMention));
        formats.append(range);
    }
    text->setFormats(formats);
    text->beginLayout();
    qreal textHeight = 0;
    qreal natural = 0;
    // Each line is placed below the one before, until createLine finds no text left. The widest
    // natural width is kept, so that a short message gets a narrow bubble rather than the full
    // text width.
    while (true) {
        QTextLine line = text->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, textHeight));
        textHeight += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    text->endLayout();
    const int lines = text->lineCount();
    const bool folds = lines > collapsedLines;
    // Only text beyond the bound folds: were collapsedLines 10, a text of 10 lines would show
    // whole and one of 11 would show 10 until expanded.
    out.shownLines = folds && !row.expanded ? collapsedLines : lines;
    int shownHeight = 0;
    if (out.shownLines > 0) {
        const QTextLine last = text->lineAt(out.shownLines - 1);
        shownHeight = int(std::ceil(last.y() + last.height()));
    }
    // The last shown line is rebuilt from everything that follows its start, joined into one line.
    // The ellipsis is appended before eliding, so a remainder short enough to fit still shows that
    // text was left out.
    if (folds && !row.expanded) {
        const QTextLine last = text->lineAt(out.shownLines - 1);
        const QString rest = content.mid(last.textStart()).simplified();
        out.elidedLastLine
            = QFontMetrics(textFontValue).elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, textWidth);
    }

    // The name stands only over the first bubble of another player's group. It is cut to the
    // text's width so that it cannot widen the bubble past its maximum.
    const QFont nameFont = style::bodyFont(smallFont, QFont::Bold);
    const QString sender = match && !row.own && row.firstOfGroup
        ? QFontMetrics(nameFont).elidedText(displayText(row.item.user.name), Qt::ElideRight, textWidth)
        : QString();
    out.nameText = sender;
    const int nameHeight = sender.isEmpty() ? 0 : QFontMetrics(nameFont).height() + 4;
    const int nameWidth = sender.isEmpty() ? 0 : QFontMetrics(nameFont).horizontalAdvance(sender);
    if (folds)
        out.moreText = row.expanded ? QStringLiteral("↑ ") + appTexts().utils().showLess()
                                    : QStringLiteral("↓ ") + appTexts().utils().showMore();
    const int moreHeight = folds ? smallMetrics.height() + 2 : 0;
    const int moreWidth
        = folds ? QFontMetrics(style::bodyFont(smallFont, QFont::Medium)).horizontalAdvance(out.moreText) : 0;

    const bool failed = !row.failure.isEmpty();
    if (failed)
        out.removeText = appTexts().chat().remove();
    const QFontMetrics failureMetrics(style::bodyFont(smallFont, QFont::Medium));
    const int failureWidth = failed ? failureMetrics.horizontalAdvance(row.failure) : 0;
    const int removeWidth = failed ? failureMetrics.horizontalAdvance(out.removeText) : 0;
    // Two lines, the reason and the remove link, each with a gap of 2 above it: a font height of
    // 14 gives 32. The rectangles set further down follow the same sum.
    const int failureHeight = failed ? 2 * (failureMetrics.height() + 2) : 0;

    const int contentWidth = std::max({int(std::ceil(natural)), nameWidth, moreWidth, removeWidth});
    // The reason has a line of its own, without the time beside it: it may take the bubble's
    // whole inner width.
    const int bubbleWidth
        = std::min(maxBubble, 2 * bubblePadding + std::max(contentWidth + 8 + trailing, failureWidth));
    // The text part is at least one small line high, so that the time has room even when the
    // message is empty.
    const int bubbleHeight
        = 2 * bubblePadding + nameHeight + std::max(shownHeight, smallMetrics.height()) + moreHeight + failureHeight;
    const int left = row.own ? width - sideMargin - avatarSpace - bubbleWidth : sideMargin + avatarSpace;
    // Moved in by half a pixel, so the outline of width 1 falls on whole pixels and stays inside
    // the bubble's size.
    out.bubble = QRectF(left + 0.5, y + 0.5, bubbleWidth - 1, bubbleHeight - 1);
    const int innerLeft = left + bubblePadding;
    int innerTop = y + bubblePadding;
    if (!sender.isEmpty()) {
        out.name = QRect(innerLeft, innerTop, nameWidth, nameHeight - 4);
        innerTop += nameHeight;
    }
    out.textOrigin = QPoint(innerLeft, innerTop);
    const QRect textRect(out.textOrigin, QSize(contentWidth, shownHeight));
    out.hitAreas.push_back({MessageLayout::textArea, textRect, {}});
    if (folds) {
        out.more = QRect(innerLeft, innerTop + shownHeight + 2, moreWidth, smallMetrics.height());
    }
    if (failed) {
        const int failureTop = innerTop + shownHeight + moreHeight + 2;
        out.failure = QRect(innerLeft, failureTop, bubbleWidth - 2 * bubblePadding, failureMetrics.height());
        out.remove = QRect(innerLeft, failureTop + failureMetrics.height() + 2, removeWidth, failureMetrics.height());
        // The area's value is the message's id, which the list passes on when the link is clicked.
        out.hitAreas.push_back({MessageLayout::removeArea, out.remove, row.item.message.id});
    }
    const int bottom = y + bubbleHeight - bubblePadding;
    const int right = left + bubbleWidth - bubblePadding;
    if (row.own)
        out.status = QRect(right - statusIcon, bottom - statusIcon - 2, statusIcon, statusIcon);
    out.time = QRect(right - trailing, bottom - smallMetrics.height(), timeWidth, smallMetrics.height());
    // Only the last bubble of a group has the avatar, its bottom level with the bubble's.
    if (match && row.lastOfGroup) {
        const int ax = row.own ? width - sideMargin - avatar : 2;
        out.avatar = QRect(ax, y + bubbleHeight - avatar, avatar, avatar);
    }

    // Links and mentions above the text's own area: the last added is on top.
    const int hitLines = out.shownLines - (out.elidedLastLine.isEmpty() ? 0 : 1);
    for (const auto &[start, length] : links) {
        for (const QRect &rect : spanRects(*text, start, length, hitLines))
            out.hitAreas.push_back({MessageLayout::linkArea, rect.translated(out.textOrigin),
                                    content.mid(start, length), content.mid(start, length)});
    }
    for (const auto &[start, length] : mentions) {
        for (const QRect &rect : spanRects(*text, start, length, hitLines))
            out.hitAreas.push_back({MessageLayout::mentionArea, rect.translated(out.textOrigin),
                                    content.mid(start, length), content.mid(start, length)});
    }
    if (folds)
        out.hitAreas.push_back({MessageLayout::moreArea, out.more, {}, appTexts().utils().showMore()});
    // Moved last, since the spans above still read the layout.
    out.text = std::move(text);
    // The gap below belongs to the row, wider after the last bubble of a group than within it.
    out.size = QSize(width, y + bubbleHeight + (row.lastOfGroup ? groupGap : innerGap));
    return out;
}

void MessageDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const MessageRow &row,
                               const MessageLayout &layout) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // From here on the coordinates are those of layOutRow, with the row's top left as the origin.
    painter->translate(option.rect.topLeft());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    if (!layout.separatorPill.isNull())
        DaySeparator(row.separator).paint(*painter, layout.separatorPill);

    // The outline: round corners, the tail corner square on the newest of a group.
    const QRectF b = layout.bubble;
    const qreal r = bubbleRadius;
    // The square corner is a square of the radius's size united with the rounded shape, at the
    // bottom right for own messages and the bottom left for others. Simplifying drops the inner
    // edges, which would otherwise show as lines in the unfilled outline.
    QPainterPath path;
    path.addRoundedRect(b, r, r);
    if (row.lastOfGroup) {
        QPainterPath corner;
        const QRectF square
            = row.own ? QRectF(b.right() - r, b.bottom() - r, r, r) : QRectF(b.left(), b.bottom() - r, r, r);
        corner.addRect(square);
        path = path.united(corner).simplified();
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor::fromRgba(row.own ? ownOutline : receivedOutline), 1));
    painter->drawPath(path);

    if (!layout.name.isNull()) {
        painter->setPen(QColor::fromRgba(senderName));
        painter->setFont(style::bodyFont(smallFont, QFont::Bold));
        painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter, layout.nameText);
    }

    painter->setPen(QColor::fromRgba(chatstyle::text));
    const QTextLayout &text = *layout.text;
    // The same count as for the click areas in layOutRow; the two must stay equal, or links would
    // be drawn where no click finds them.
    const int plainLines = layout.shownLines - (layout.elidedLastLine.isEmpty() ? 0 : 1);
    for (int i = 0; i < plainLines; ++i)
        text.lineAt(i).draw(painter, layout.textOrigin);
    if (!layout.elidedLastLine.isEmpty()) {
        const QTextLine last = text.lineAt(layout.shownLines - 1);
        painter->setFont(style::bodyFont(textFont));
        // drawText with a point takes the baseline, hence the ascent. This line is drawn in the
        // plain text colour, links included.
        painter->drawText(QPointF(layout.textOrigin) + QPointF(0, last.y() + last.ascent()), layout.elidedLastLine);
    }
    if (!layout.more.isNull()) {
        painter->setPen(QColor::fromRgba(chatstyle::link));
        painter->setFont(style::bodyFont(smallFont, QFont::Medium));
        painter->drawText(layout.more, Qt::AlignLeft | Qt::AlignVCenter, layout.moreText);
    }

    if (!layout.failure.isNull()) {
        painter->setFont(style::bodyFont(smallFont, QFont::Medium));
        painter->setPen(QColor::fromRgba(failureText));
        // The bubble's width is capped, so a long reason can be wider than its rectangle and is
        // cut here.
        const QString reason
            = QFontMetrics(painter->font()).elidedText(row.failure, Qt::ElideRight, layout.failure.width());
        painter->drawText(layout.failure, Qt::AlignLeft | Qt::AlignVCenter, reason);
        painter->setPen(QColor::fromRgba(chatstyle::link));
        painter->drawText(layout.remove, Qt::AlignLeft | Qt::AlignVCenter, layout.removeText);
    }

    painter->setPen(QColor::fromRgba(chatstyle::time));
    painter->setFont(style::bodyFont(smallFont));
    painter->drawText(layout.time, Qt::AlignLeft | Qt::AlignVCenter, row.time);
    if (row.own) {
        const MessageTick tick = tickOf(row.item.message);
        const AppIcon icon = statusIconOf(tick);
        if (icon != AppIcon::none) {
            const QRgb colour
                = tick == MessageTick::read ? readTick : (tick == MessageTick::failed ? failureText : chatstyle::icon);
            painter->drawPixmap(layout.status, iconPixmap(icon, statusIcon, QColor::fromRgba(colour), ratio));
        }
    }

    // Until the picture is at hand, or when no source is set, a filled circle with the first
    // letter of the sender's name stands in. Rows without an avatar rectangle draw neither.
    const QPixmap picture = !layout.avatar.isNull() && m_pictures ? m_pictures(row.item.user.thumb) : QPixmap();
    if (!picture.isNull()) {
        roundavatar::paintPicture(*painter, layout.avatar, picture);
    } else if (!layout.avatar.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(row.own ? ownOutline : receivedOutline));
        painter->drawEllipse(layout.avatar);
        painter->setPen(QColor::fromRgba(chatstyle::text));
        painter->setFont(style::bodyFont(smallFont, QFont::Bold));
        const QString initial = row.item.user.name.left(1).toUpper();
        painter->drawText(layout.avatar, Qt::AlignCenter, initial);
    }
    painter->restore();
}
