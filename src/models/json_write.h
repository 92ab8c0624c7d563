#pragma once

#include "models/enums.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A JSON object that keeps its keys in the order they were inserted.
// QJsonObject sorts its keys, so model writers build one of these: toObject()
// gives the QJsonObject callers work with, toJsonText() the compact text with
// the keys in the writer's order (for payloads that travel as text).
class OrderedJson
{
public:
    OrderedJson &insert(const char *key, const QJsonValue &value);
    OrderedJson &insert(const char *key, const OrderedJson &nested);
    OrderedJson &insert(const char *key, const QList<OrderedJson> &list);

    QJsonObject toObject() const { return m_object; }
    QByteArray toJsonText() const;

private:
    void appendMember(const char *key, const QByteArray &valueText);

    QJsonObject m_object;
    QByteArray m_members; // "key":value pairs joined by commas
};

// Compact JSON text of one value of any kind.
QByteArray jsonValueText(const QJsonValue &value);

QJsonArray jsonArray(const QStringList &texts);
QJsonArray jsonArray(const QList<int> &integers);
// The RAWG ids of the platforms.
QJsonArray jsonRawgIdArray(const QList<PlatformId> &platforms);

// An optional value as itself, or null when absent.
QJsonValue jsonOrNull(const std::optional<QString> &text);
// An optional date-time as ISO-8601 text (isoDateText), or null when absent.
QJsonValue jsonOrNull(const std::optional<QDateTime> &dateTime);

// Writes models of type T (anything with toOrderedJson()) as an ordered list.
template<class T>
QList<OrderedJson> orderedJsonList(const QList<T> &models)
{
    QList<OrderedJson> list;
    list.reserve(models.size());
    for (const T &model : models)
        list.append(model.toOrderedJson());
    return list;
}
