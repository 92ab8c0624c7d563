#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// URLs are put together as text: the base URL may carry a path of its own,
// which QUrl::resolved would drop.
namespace resturl {

using QueryItems = QList<std::pair<QString, QString>>;

// Percent-encodes everything but the unreserved characters, so that "/",
// "?", "#", "+" and "&" stay inside one path segment or query value.
QString encodeSegment(const QString &segment);
QString encodeQueryValue(const QString &value);

// url + "?" + k=v pairs in the given order, keys and values encoded here
// ("C++" goes out as "C%2B%2B"). No items, no "?".
QString withQuery(const QString &url, const QueryItems &items);

// The URL with the values of secret query parameters (the RAWG "key")
// replaced, for logs, error messages and the error reporter.
QUrl redacted(const QUrl &url);

} // namespace resturl
