/*
 * Builds each JSON object in two forms side by side: every insert puts the value into a
 * QJsonObject and appends its text to m_members, which keeps the order of the calls. Nested
 * objects hand over both of their forms, so the order holds at any depth. A key must be inserted
 * once only: a second insert replaces the value in the object but adds another member to the text.
 */
#include "models/json_write.h"

#include "models/iso_date.h"

#include <QJsonDocument>

QByteArray jsonValueText(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects: wrap the value and strip the brackets.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the number 5 the text is "[5]", and one byte is taken off each end.
    return text.mid(1, text.size() - 2);
}

OrderedJson &OrderedJson::insert(const char *key, const QJsonValue &value)
{
    m_object.insert(QLatin1String(key), value);
    appendMember(key, jsonValueText(value));
    return *this;
}

OrderedJson &OrderedJson::insert(const char *key, const OrderedJson &nested)
{
    m_object.insert(QLatin1String(key), nested.m_object);
    // Takes the nested text as built; going through its QJsonObject would sort the keys.
    appendMember(key, nested.toJsonText());
    return *this;
}

// An empty list is written as "[]".
OrderedJson &OrderedJson::insert(const char *key, const QList<OrderedJson> &list)
{
    QJsonArray array;
    QByteArray text = "[";
    for (qsizetype index = 0; index < list.size(); ++index) {
        array.append(list.at(index).m_object);
        if (index > 0)
            text += ',';
        text += list.at(index).toJsonText();
    }
    text += ']';
    m_object.insert(QLatin1String(key), array);
    appendMember(key, text);
    return *this;
}

QByteArray OrderedJson::toJsonText() const
{
    return '{' + m_members + '}';
}

// `valueText` must be finished JSON, since it is added as it stands; only the key is quoted and
// escaped here.
void OrderedJson::appendMember(const char *key, const QByteArray &valueText)
{
    if (!m_members.isEmpty())
        m_members += ',';
    m_members += jsonValueText(QJsonValue(QLatin1String(key)));
    m_members += ':';
    m_members += valueText;
}

QJsonArray jsonArray(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

QJsonArray jsonArray(const QList<int> &integers)
{
    QJsonArray array;
    for (int integer : integers)
        array.append(integer);
    return array;
}

QJsonArray jsonRawgIdArray(const QList<PlatformId> &platforms)
{
    QJsonArray array;
    for (PlatformId platform : platforms)
        array.append(rawgId(platform));
    return array;
}

// The key stays in the output with null, and an empty text stays an empty text.
QJsonValue jsonOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOrNull(const std::optional<QDateTime> &dateTime)
{
    return dateTime ? QJsonValue(isoDateText(*dateTime)) : QJsonValue(QJsonValue::Null);
}
