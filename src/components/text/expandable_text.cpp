#include "components/text/expandable_text.h"

#include "components/buttons/link_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"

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
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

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
    forgetMeasures();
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

const ExpandableText::Measure &ExpandableText::measure(int width) const
{
    for (const Measure &known : m_measures)
        if (known.width == width)
            return known;
    Measure &slot = m_measures[m_nextMeasure];
    m_nextMeasure = (m_nextMeasure + 1) % m_measures.size();
    slot = Measure{width, countLines(width, m_expanded ? 0 : m_lineLimit + 1)};
    return slot;
}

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
    const int width = std::min(QFontMetrics(font()).horizontalAdvance(m_text.left(200)) + 2, 640);
    return {width, heightForWidth(width)};
}

QSize ExpandableText::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 120), lineHeight()};
}

void ExpandableText::placeLink()
{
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
    if (m_textToggles && event->button() == Qt::LeftButton && (m_expanded || overflows())
        && event->position().y() < textHeight(width()))
        setExpanded(!m_expanded);
    QWidget::mouseReleaseEvent(event);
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
    const int step = lineHeight();
    const QFontMetrics metrics(font());
    const int baselineShift = (step - metrics.height()) / 2;
    const int shown = m_expanded ? 0 : m_lineLimit;

    QTextLayout layout(m_layoutText, font());
    layout.setTextOption(wrapping());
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
            const QString elided = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, lineWidth);
            painter.drawText(QPointF(0, line.position().y() + metrics.ascent()), elided);
        } else {
            line.draw(&painter, QPointF(0, 0));
        }
    }
}
