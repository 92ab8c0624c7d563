/*
 * Draws a text cut to a line limit with a toggle link under it, and makes the web links inside it
 * reachable by mouse and keyboard. Setters that change the text's measures call forgetMeasures(),
 * which empties the width cache, asks for a new layout and places the toggle link again. Layouts
 * read cached line counts through heightForWidth(), while painting, hit testing and link counting
 * lay the text out anew through layOut(), so they agree on where lines break.
 */
#include "components/text/expandable_text.h"

#include "components/buttons/link_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/web_links.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr QRgb kLinkColour = 0xFF9B5BFF;

// The widget reads as a text, named by the whole text, with its link beside it.
QAccessibleInterface *textFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ExpandableText") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StaticText);
    return nullptr;
}

// QTextLayout breaks lines at the Unicode line separator, not at a newline.
QString forLayout(QString text)
{
    // One character replaces one character, so a link offset found in m_text points at the same
    // place in m_layoutText.
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Measuring and painting share this option: if they wrapped differently, the counted lines would
// not match the drawn ones. A word longer than the width breaks inside itself.
QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

ExpandableText::ExpandableText(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_layoutText(forLayout(text))
    , m_linkColour(kLinkColour)
    , m_link(new LinkButton(QString(), style::plainTextButtonStyle, this))
{
    // The static's initialiser runs once per process, so further widgets do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&textFactory);
        return true;
    }();
    Q_UNUSED(installed);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
    m_link->setObjectName(QStringLiteral("expandableTextLink"));
    m_link->setTextColour(m_linkColour);
    m_link->setTextFont(style::bodyFont(style::fontSize::body, QFont::Bold));
    m_link->installEventFilter(this);
    m_link->hide();
    connect(m_link, &LinkButton::clicked, this, [this] { setExpanded(!m_expanded); });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void ExpandableText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_layoutText = forLayout(text);
    setAccessibleName(text);
    updateLinks();
    forgetMeasures();
}

void ExpandableText::setWebLinksShown(bool shown)
{
    m_webLinks = shown;
    updateLinks();
    update();
}

void ExpandableText::updateLinks()
{
    m_links = m_webLinks ? webLinkSpans(m_text) : QList<std::pair<int, int>>{};
    // The old index could point at another link of the new list, or past its end.
    m_focusedLink = -1;
    // Only a text with links to reach is a Tab stop.
    setFocusPolicy(m_links.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change over a link.
    setMouseTracking(!m_links.isEmpty());
}

QStringList ExpandableText::shownLinks() const
{
    QStringList links;
    const int shown = shownLinkCount();
    for (int index = 0; index < shown; ++index)
        links << m_text.mid(m_links.at(index).first, m_links.at(index).second);
    return links;
}

QRect ExpandableText::linkRect(int index) const
{
    if (index < 0 || index >= shownLinkCount())
        return {};
    const QList<QRect> rects = spanRects(m_links.at(index).first, m_links.at(index).second);
    return rects.isEmpty() ? QRect() : rects.constFirst();
}

void ExpandableText::setTextFont(const QFont &font)
{
    setFont(font);
    forgetMeasures();
}

void ExpandableText::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void ExpandableText::setLineLimit(int lines)
{
    // A limit of 0 would mean no limit to layOut(), which lays out every line for 0.
    m_lineLimit = std::max(1, lines);
    forgetMeasures();
}

void ExpandableText::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    forgetMeasures();
}

void ExpandableText::setLinkColour(const QColor &colour)
{
    m_linkColour = colour;
    m_link->setTextColour(colour);
}

void ExpandableText::setLinkPrefixes(const QString &more, const QString &less)
{
    m_morePrefix = more;
    m_lessPrefix = less;
    retranslate();
}

void ExpandableText::setTextToggles(bool toggles)
{
    m_textToggles = toggles;
    setCursor(toggles ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ExpandableText::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // m_expanded is already new here, so shownLinkCount() counts the collapsed lines. With link 4
    // focused and 2 links left in view, focus moves to link 1; with none left it becomes -1.
    if (m_focusedLink >= 0 && !expanded)
        m_focusedLink = std::min<int>(m_focusedLink, shownLinkCount() - 1);
    forgetMeasures();
    retranslate();
    emit expandedChanged(expanded);
}

bool ExpandableText::overflows() const
{
    return measure(width()).lines > m_lineLimit;
}

void ExpandableText::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_link->setLabel(m_expanded ? m_lessPrefix + texts.utils().showLess() : m_morePrefix + texts.utils().showMore());
    placeLink();
}

// To be called after a change to the text, font, line limit, line height or expanded state. The
// cache is emptied first because placeLink() measures again at once and would otherwise use the
// old counts.
void ExpandableText::forgetMeasures()
{
    m_measures.fill(Measure{});
    updateGeometry();
    placeLink();
    update();
}

int ExpandableText::lineHeight() const
{
    const QFontMetrics metrics(font());
    return m_lineHeight > 0 ? int(std::ceil(metrics.height() * m_lineHeight)) : metrics.lineSpacing();
}

int ExpandableText::countLines(int width, int stopAfter) const
{
    if (m_text.isEmpty())
        return 0;
    QTextLayout layout(m_layoutText, font());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    int lines = 0;
    while (stopAfter == 0 || lines < stopAfter) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Four widths are kept, and a new one overwrites the slots in turn. The reference points into the
// cache, so read it before measuring another width. The key is the width alone; anything else that
// affects the count must go through forgetMeasures().
const ExpandableText::Measure &ExpandableText::measure(int width) const
{
    for (const Measure &known : m_measures)
        if (known.width == width)
            return known;
    Measure &slot = m_measures[m_nextMeasure];
    m_nextMeasure = (m_nextMeasure + 1) % m_measures.size();
    // With a limit of 3, counting stops at 4: enough to know that more follows, without laying out
    // the rest.
    slot = Measure{width, countLines(width, m_expanded ? 0 : m_lineLimit + 1)};
    return slot;
}

// While collapsed the measure may be the limit + 1, so it is cut back: limit 3, measured 4, line
// height 30 gives 90.
int ExpandableText::textHeight(int width) const
{
    const int lines = measure(width).lines;
    return (m_expanded ? lines : std::min(lines, m_lineLimit)) * lineHeight();
}

int ExpandableText::heightForWidth(int width) const
{
    const bool showsLink = m_expanded || measure(width).lines > m_lineLimit;
    return textHeight(width) + (showsLink ? m_link->sizeHint().height() : 0);
}

QSize ExpandableText::sizeHint() const
{
    // Only the first 200 characters are measured, which bounds the work for a long text; the
    // height then follows from the capped width.
    const int width = std::min(QFontMetrics(font()).horizontalAdvance(m_text.left(200)) + 2, 640);
    return {width, heightForWidth(width)};
}

QSize ExpandableText::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 120), lineHeight()};
}

void ExpandableText::placeLink()
{
    // An expanded text keeps the link even when it would now fit the limit, so that it can still
    // be collapsed.
    const bool showsLink = m_expanded || overflows();
    m_link->setVisible(showsLink);
    if (showsLink)
        m_link->setGeometry(QRect(QPoint(0, textHeight(width())), m_link->sizeHint()));
}

void ExpandableText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLink();
}

void ExpandableText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        forgetMeasures();
    QWidget::changeEvent(event);
}

void ExpandableText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_links.isEmpty()) {
        const int link = linkAt(event->position().toPoint());
        // A hit on a web link returns before the toggle below, so opening a link does not also
        // expand or collapse the text.
        if (link >= 0) {
            emit linkActivated(m_text.mid(m_links.at(link).first, m_links.at(link).second));
            return;
        }
    }
    // Clicks toggle only when there is something to expand or collapse, and only above the toggle
    // link's row.
    if (m_textToggles && event->button() == Qt::LeftButton && (m_expanded || overflows())
        && event->position().y() < textHeight(width()))
        setExpanded(!m_expanded);
    QWidget::mouseReleaseEvent(event);
}

void ExpandableText::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_links.isEmpty()) {
        const bool overLink = linkAt(event->position().toPoint()) >= 0;
        setCursor(overLink || m_textToggles ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void ExpandableText::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_focusedLink >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        const auto &[start, length] = m_links.at(m_focusedLink);
        emit linkActivated(m_text.mid(start, length));
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExpandableText::focusInEvent(QFocusEvent *event)
{
    const int shown = shownLinkCount();
    // Entering backwards starts at the last shown link, so Shift+Tab walks the links in reverse.
    m_focusedLink = shown == 0 ? -1 : event->reason() == Qt::BacktabFocusReason ? shown - 1 : 0;
    update();
    QWidget::focusInEvent(event);
}

void ExpandableText::focusOutEvent(QFocusEvent *event)
{
    m_focusedLink = -1;
    update();
    QWidget::focusOutEvent(event);
}

bool ExpandableText::focusNextPrevChild(bool next)
{
    // Tab walks the links of the text before it leaves it.
    if (hasFocus() && m_focusedLink >= 0) {
        // With three links shown, Tab at index 2 gives 3 and falls through, so focus leaves the
        // text; Shift+Tab at 0 gives -1 and does the same.
        const int to = m_focusedLink + (next ? 1 : -1);
        if (to >= 0 && to < shownLinkCount()) {
            m_focusedLink = to;
            update();
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void ExpandableText::layOut(QTextLayout &layout) const
{
    layout.setTextOption(wrapping());
    if (!m_links.isEmpty()) {
        QList<QTextLayout::FormatRange> formats;
        for (const auto &[start, length] : m_links) {
            QTextLayout::FormatRange range{start, length, {}};
            range.format.setForeground(m_linkColour);
            formats.append(range);
        }
        layout.setFormats(formats);
    }
    const int lineWidth = std::max(1, width());
    const int step = lineHeight();
    // Centres the font's height in the line step: height 20 at factor 1.5 gives a step of 30 and a
    // shift of 5, so the lines start at 5, 35, 65.
    const int baselineShift = (step - QFontMetrics(font()).height()) / 2;
    const int shown = m_expanded ? 0 : m_lineLimit;
    layout.beginLayout();
    int y = 0;
    for (int index = 0; shown == 0 || index < shown; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y + baselineShift));
        y += step;
    }
    layout.endLayout();
}

int ExpandableText::shownLinkCount() const
{
    if (m_links.isEmpty())
        return 0;
    if (m_expanded)
        return int(m_links.size());
    QTextLayout layout(m_layoutText, font());
    layOut(layout);
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    // A link counts when it starts before the end of the last laid-out line, even if it runs on
    // past it. The spans are in text order, so the first one beyond ends the count, and the shown
    // links are the indexes below it.
    const int end = last.textStart() + last.textLength();
    int count = 0;
    while (count < m_links.size() && m_links.at(count).first < end)
        ++count;
    return count;
}

// Gives one rectangle for each laid-out line the span touches. For start 10 and length 20 over
// lines holding 0 to 18 and 18 to 40, the first gives 10 to 18 and the second 18 to 30; lines
// outside the span have from >= to and are skipped.
QList<QRect> ExpandableText::spanRects(int start, int length) const
{
    QTextLayout layout(m_layoutText, font());
    layOut(layout);
    QList<QRect> rects;
    const int end = start + length;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const int from = std::max(start, line.textStart());
        const int to = std::min(end, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        const qreal x1 = line.cursorToX(from);
        const qreal x2 = line.cursorToX(to);
        // In right-to-left text the end lies left of the start, so the two x values are ordered
        // first.
        rects.append(QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()))
                         .toAlignedRect());
    }
    return rects;
}

// Tests each rectangle of a wrapped link, so its second line is clickable too.
int ExpandableText::linkAt(const QPoint &point) const
{
    const int shown = shownLinkCount();
    for (int index = 0; index < shown; ++index)
        for (const QRect &rect : spanRects(m_links.at(index).first, m_links.at(index).second))
            if (rect.contains(point))
                return index;
    return -1;
}

bool ExpandableText::eventFilter(QObject *watched, QEvent *event)
{
    // Enter, like Space, follows the focused link.
    if (watched == m_link && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_link->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExpandableText::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_colour);
    painter.setFont(font());
    const int lineWidth = std::max(1, width());
    const QFontMetrics metrics(font());

    QTextLayout layout(m_layoutText, font());
    layOut(layout);

    const int lines = layout.lineCount();
    const bool cut = !m_expanded && overflows();
    for (int index = 0; index < lines; ++index) {
        const QTextLine line = layout.lineAt(index);
        if (cut && index == lines - 1) {
            // The last shown line takes the rest of its paragraph, cut with an ellipsis.
            QString rest = m_layoutText.mid(line.textStart());
            const qsizetype paragraphEnd = rest.indexOf(QChar::LineSeparator);
            if (paragraphEnd >= 0)
                rest.truncate(paragraphEnd);
            // The added ellipsis matters when the rest fits the width: a paragraph ending in "the
            // end" on the last shown line is drawn as "the end …", since more text follows it. A
            // longer rest is cut by elidedText() itself.
            const QString elided = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, lineWidth);
            painter.drawText(QPointF(0, line.position().y() + metrics.ascent()), elided);
        } else {
            line.draw(&painter, QPointF(0, 0));
        }
    }
    if (hasFocus() && m_focusedLink >= 0 && m_focusedLink < m_links.size()) {
        // The link the keyboard is on, outlined.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_linkColour, 1));
        painter.setBrush(Qt::NoBrush);
        const auto &[start, length] = m_links.at(m_focusedLink);
        for (const QRect &rect : spanRects(start, length))
            painter.drawRoundedRect(QRectF(rect).adjusted(-2.5, 0.5, 2.5, -0.5), 3, 3);
    }
}
