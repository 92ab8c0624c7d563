#include "components/text/elided_lines.h"

#include <QFontMetrics>
#include <QTextLayout>

QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (width <= 0 || maxLines <= 0)
        return lines;
    // A few lines never need more than this; a huge text would be shaped whole otherwise.
    constexpr int kCharsPerLine = 400;
    QString flat = text.left(qsizetype(maxLines) * kCharsPerLine);
    flat.replace(u'\n', u' ');
    const QFontMetrics metrics(font);
    QTextLayout layout(flat, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest, cut to fit.
            lines << metrics.elidedText(flat.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
