#include "components/text/display_text.h"

#include <QStringView>

#include <algorithm>

QString displayText(const QString &text, qsizetype characters, qsizetype lines)
{
    qsizetype cut = std::min(text.size(), std::max<qsizetype>(characters, 0));
    // Only the part that may be shown is looked at, however long the text.
    const QStringView head = QStringView(text).left(cut);
    qsizetype breaks = 0;
    for (qsizetype at = head.indexOf(u'\n'); at >= 0; at = head.indexOf(u'\n', at + 1)) {
        if (++breaks >= lines) {
            cut = at;
            break;
        }
    }
    if (cut >= text.size())
        return text;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
