#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The store's JSON value serializer: texts stay texts, date-times become ISO-8601
// texts (isoDateText), lists of texts stay lists, null stays null. Stateless; rows use it for
// their JSON form, so it is in force before and after the database opens.
class AppValueSerializer
{
public:
    static const AppValueSerializer &shared();

    QJsonValue toJson(const QString &value) const { return value; }
    QJsonValue toJson(const QDateTime &value) const;
    QJsonValue toJson(const QStringList &value) const;
    template<class T>
    QJsonValue toJson(const std::optional<T> &value) const
    {
        return value ? toJson(*value) : QJsonValue(QJsonValue::Null);
    }

    // One JSON value converted to the kind T of the field that receives it.
    // Supported T: QString, qint64, bool, QDateTime, QStringList and std::optional of them.
    // Throws StoreReadError where the value does not convert.
    template<class T>
    T fromJson(const QJsonValue &value) const;
};

template<>
QString AppValueSerializer::fromJson<QString>(const QJsonValue &value) const;
template<>
std::optional<QString> AppValueSerializer::fromJson<std::optional<QString>>(const QJsonValue &value) const;
template<>
qint64 AppValueSerializer::fromJson<qint64>(const QJsonValue &value) const;
template<>
bool AppValueSerializer::fromJson<bool>(const QJsonValue &value) const;
template<>
QDateTime AppValueSerializer::fromJson<QDateTime>(const QJsonValue &value) const;
template<>
std::optional<QDateTime> AppValueSerializer::fromJson<std::optional<QDateTime>>(const QJsonValue &value) const;
template<>
QStringList AppValueSerializer::fromJson<QStringList>(const QJsonValue &value) const;
template<>
std::optional<QStringList> AppValueSerializer::fromJson<std::optional<QStringList>>(const QJsonValue &value) const;

// The text form of one JSON array element: a string unchanged, anything else as written.
QString jsonElementText(const QJsonValue &element);
