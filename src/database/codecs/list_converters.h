#pragma once

#include "models/enums.h"

#include <QList>
#include <QString>
#include <QStringList>

// Stores a list of platforms as the JSON array of their RAWG ids ("[4,186]").
class PlatformListConverter
{
public:
    static QString toSql(const QList<PlatformId> &platforms);
    // Strict: text that is not a JSON array of known RAWG ids throws StoreReadError.
    // An empty text is an empty list.
    static QList<PlatformId> fromSql(const QString &text);
};

// Stores a list of texts as a JSON array of strings ("[\"a\",\"b\"]").
class StringListConverter
{
public:
    static QString toSql(const QStringList &texts);
    // Lenient: text that is not a JSON array gives an empty list and one debug line;
    // elements that are not strings are taken in their text form.
    static QStringList fromSql(const QString &text);
};
