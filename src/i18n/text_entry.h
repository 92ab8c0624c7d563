#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <concepts>
#include <type_traits>

// The value of one named parameter: a text as it is, a number in its plain
// decimal form (no grouping, no exponent).
class TextArgument
{
public:
    TextArgument() = default;
    TextArgument(const QString &text)
        : m_text(text)
    {
    }
    TextArgument(QStringView text)
        : m_text(text.toString())
    {
    }
    TextArgument(const char *utf8)
        : m_text(QString::fromUtf8(utf8))
    {
    }

    // clang-format off
    template<typename T>
        requires std::is_arithmetic_v<T> && (!std::same_as<T, bool>) && (!std::same_as<T, char>)
                 && (!std::same_as<T, char8_t>) && (!std::same_as<T, char16_t>) && (!std::same_as<T, char32_t>) && (!std::same_as<T, wchar_t>)
    TextArgument(T number) : m_text(format(number))
    // clang-format on
    {
    }
    // A bool or a single character is most likely a mistake at the call site.
    TextArgument(bool) = delete;
    TextArgument(char) = delete;

    const QString &text() const { return m_text; }

private:
    template<typename T>
    static QString format(T number)
    {
        if constexpr (std::is_floating_point_v<T>)
            return formatDouble(static_cast<double>(number));
        else
            return QString::number(number);
    }
    static QString formatDouble(double number);

    QString m_text;
};

// Named parameters of one parameterised text, e.g. {{"min", 3}, {"max", 20}}.
using TextArguments = QHash<QString, TextArgument>;

// One entry of a catalog: a fixed text, or a builder that fills named
// parameters into fixed segments. A builder's stored form marks each
// parameter as {name}; only the declared names are filled, so any other
// brace (the "{}" of a fixed text, say) stays as it is.
class TextEntry
{
public:
    // Fails with CatalogError when a declared parameter is malformed,
    // repeated or never used in the text.
    TextEntry(QString key, QString source, QStringList parameters);

    const QString &key() const { return m_key; }
    // The text as stored, with {name} marks in a parameterised one.
    const QString &source() const { return m_source; }
    bool isParameterised() const { return !m_parameters.isEmpty(); }
    // In declared order.
    const QStringList &parameters() const { return m_parameters; }

    // The fixed text. A parameterised entry fails with MissingTextParameter.
    QString text() const;
    // The text with its declared parameters filled in; arguments it does not
    // declare are ignored. Fails with MissingTextParameter when one is absent.
    QString fill(const TextArguments &arguments) const;

private:
    struct Segment {
        QString text; // a fixed segment, or
        int parameter = -1; // the index of a parameter
    };

    QString m_key;
    QString m_source;
    QStringList m_parameters;
    QList<Segment> m_segments;
};
