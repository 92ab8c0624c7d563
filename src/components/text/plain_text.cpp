/*
 * Paints one block of text and tells layouts how large it will be. Setters that affect the
 * measures call forgetMeasures(), and sizeHint() and heightForWidth() fill the caches again when
 * next asked. Wrapped heights and painting both use m_shown with the same font and flags(), so
 * they agree on line breaks.
 */
#include "components/text/plain_text.h"

#include "components/animation/entry_fade.h"
#include "components/text/display_text.h"

#include <QEvent>
#include <QPainter>

PlainText::PlainText(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_shown(displayText(text))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_shown);
}

void PlainText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_shown = displayText(text);
    setAccessibleName(m_shown);
    forgetMeasures();
    updateGeometry();
    update();
}

void PlainText::setTextFont(const QFont &font)
{
    setFont(font);
    forgetMeasures();
    updateGeometry();
    update();
}

void PlainText::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void PlainText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    forgetMeasures();
    update();
}

void PlainText::setLetterSpacing(qreal spacing)
{
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    setTextFont(f);
}

void PlainText::setWordWrap(bool wrap)
{
    m_wrap = wrap;
    // The policy has to follow m_wrap as hasHeightForWidth() does: unwrapped text has one height
    // at every width.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    forgetMeasures();
    updateGeometry();
}

void PlainText::setFadeIn(std::chrono::milliseconds delay)
{
    // A second call changes nothing: the first fade and its delay stay.
    if (!m_fade)
        m_fade = new EntryFade(this, delay);
}

int PlainText::flags() const
{
    return int(m_alignment) | (m_wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

void PlainText::forgetMeasures()
{
    m_sizeHint.reset();
    m_heights.fill(Height{});
}

// Layouts ask for the measures many times while they settle; each is a full text layout.
QSize PlainText::sizeHint() const
{
    if (!m_sizeHint) {
        const QFontMetrics metrics(font());
        const QRect single = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextSingleLine, m_shown);
        // A text 300 wide asks for 302; one 900 wide asks for 640 and, when wrapped, for the
        // height it needs there.
        const int width = qMin(single.width() + 2, 640);
        m_sizeHint = QSize(width, m_wrap ? heightForWidth(width) : single.height());
    }
    return *m_sizeHint;
}

QSize PlainText::minimumSizeHint() const
{
    // Unwrapped text cannot give up width by taking more lines, so it asks for its full hint.
    if (!m_wrap)
        return sizeHint();
    return {qMin(sizeHint().width(), 120), fontMetrics().height()};
}

int PlainText::heightForWidth(int width) const
{
    for (const Height &known : m_heights) {
        if (known.width == width)
            return known.height;
    }
    const QFontMetrics metrics(font());
    const int height = metrics.boundingRect(QRect(0, 0, qMax(1, width), 100000), flags(), m_shown).height();
    // The slots are filled in turn, so a ninth width replaces the first, however often that one
    // was asked for.
    m_heights[m_nextHeight] = Height{width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

void PlainText::changeEvent(QEvent *event)
{
    // A font from the parent or a style sheet changes every measure.
    if (event->type() == QEvent::FontChange)
        forgetMeasures();
    QWidget::changeEvent(event);
}

void PlainText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_fade)
        painter.setOpacity(m_fade->opacity());
    painter.setPen(m_colour);
    painter.setFont(font());
    painter.drawText(rect(), flags(), m_shown);
}
