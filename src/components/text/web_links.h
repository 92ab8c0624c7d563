#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// Web links in a text someone typed: http and https addresses and the "www." form.

// The spans of the links, as {start, length}, in text order.
QList<std::pair<int, int>> webLinkSpans(const QString &text);

// The address a link's text opens: the "www." form goes over https. Anything that is not an
// http or https address comes back empty, so that a typed text never opens another scheme.
QUrl webLinkUrl(const QString &linkText);
