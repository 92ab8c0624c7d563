#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// ISO-8601 date-times as they travel in JSON.

// Parses an ISO-8601 text: one with a zone designator (Z or an offset) gives a
// UTC instant, one without gives a local time. Seconds and fraction may be
// left out; a fraction finer than milliseconds is rounded to the nearest
// millisecond, since QDateTime holds no more. A value whose UTC or local form
// falls outside the years 1 to 9999 gives nullopt, since it could not be
// written back. Anything else gives nullopt too.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// The extended form "yyyy-MM-ddTHH:mm:ss.zzz", with a trailing Z for a UTC
// value. QDateTime holds milliseconds only, so the microsecond digits are never
// needed. A value with another offset or zone is written as its UTC instant;
// an invalid value gives "".
QString isoDateText(const QDateTime &value);
