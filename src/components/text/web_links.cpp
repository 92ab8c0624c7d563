/*
 * Finds web links in typed text and turns a link's text into the address to open. The two steps
 * are independent, so webLinkUrl() checks its text again whatever found it.
 */
#include "components/text/web_links.h"

#include <QRegularExpression>

QList<std::pair<int, int>> webLinkSpans(const QString &text)
{
    // A link ends before the punctuation that usually follows it in a sentence.
    static const QRegularExpression pattern(QStringLiteral(R"((?:https?://|www\.)[^\s<>"]+[^\s<>".,;:!?)\]'])"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<std::pair<int, int>> spans;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // Offsets count QString's UTF-16 units, so they can be passed straight to mid().
        spans.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    return spans;
}

QUrl webLinkUrl(const QString &linkText)
{
    const QUrl url = linkText.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
        ? QUrl(QStringLiteral("https://") + linkText, QUrl::StrictMode)
        : QUrl(linkText, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A host is required too, since a URL such as "http:abc" parses without one.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}
