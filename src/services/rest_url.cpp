/*
 * Assembles request URLs from percent-encoded pieces, and masks secret query values in a finished
 * URL before it is shown. Both work on plain text and keep no state.
 */
#include "services/rest_url.h"

namespace resturl {

namespace {

const QStringList secretQueryKeys = {QStringLiteral("key")};
constexpr auto redactedValue = "REDACTED";

} // namespace

QString encodeSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QString encodeQueryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString withQuery(const QString &url, const QueryItems &items)
{
    if (items.isEmpty())
        return url;
    QString result = url;
    // A URL that already has a query is extended: "/a?x=1" with the item q, "C++" becomes
    // "/a?x=1&q=C%2B%2B".
    result += url.contains(u'?') ? u'&' : u'?';
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += u'&';
        result += encodeQueryValue(items[i].first) + u'=' + encodeQueryValue(items[i].second);
    }
    return result;
}

QUrl redacted(const QUrl &url)
{
    if (!url.hasQuery())
        return url;
    // Work on the encoded text so that every other byte of the query stays as sent.
    const QStringList pairs = url.query(QUrl::FullyEncoded).split(u'&');
    QStringList kept;
    kept.reserve(pairs.size());
    bool changed = false;
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        // The name is decoded before the comparison, so "KEY" and "%6Bey" are caught as well. A
        // bare "key" without "=" comes out as "key=REDACTED".
        const QString name = QUrl::fromPercentEncoding((eq < 0 ? pair : pair.left(eq)).toUtf8());
        if (secretQueryKeys.contains(name, Qt::CaseInsensitive)) {
            kept << (eq < 0 ? pair : pair.left(eq)) + u'=' + QLatin1String(redactedValue);
            changed = true;
        } else {
            kept << pair;
        }
    }
    if (!changed)
        return url;
    QUrl copy = url;
    // Strict, because the pairs are already encoded and must not be reinterpreted.
    copy.setQuery(kept.join(u'&'), QUrl::StrictMode);
    return copy;
}

} // namespace resturl
