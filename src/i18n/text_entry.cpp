/*
 * Splits a text once, when the entry is built, into fixed pieces and parameter positions, so that
 * filling it later is plain joining without a new search for marks. The constructor also enforces
 * that the declared names are well formed, distinct and used, and the other methods rely on this.
 */
#include "i18n/text_entry.h"

#include "i18n/text_errors.h"

#include <QLocale>
#include <QRegularExpression>

#include <utility>

QString TextArgument::formatDouble(double number)
{
    // 'f' with the shortest exact digits: 2.5 -> "2.5", 2.0 -> "2", 1e21 -> all its digits.
    return QString::number(number, 'f', QLocale::FloatingPointShortest);
}

TextEntry::TextEntry(QString key, QString source, QStringList parameters)
    : m_key(std::move(key))
    , m_source(std::move(source))
    , m_parameters(std::move(parameters))
{
    static const QRegularExpression parameterPattern(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
    for (qsizetype i = 0; i < m_parameters.size(); ++i) {
        const QString &name = m_parameters[i];
        if (!parameterPattern.match(name).hasMatch())
            throw CatalogError("TextEntry: " + m_key.toStdString() + " declares a malformed parameter \""
                               + name.toStdString() + "\"");
        // indexOf gives the first occurrence, so a repeated name is noticed at its second
        // position.
        if (m_parameters.indexOf(name) != i)
            throw CatalogError("TextEntry: " + m_key.toStdString() + " declares the parameter " + name.toStdString()
                               + " twice");
    }
    // Without parameters the whole source is one segment and its braces are never examined.
    if (m_parameters.isEmpty()) {
        m_segments.append(Segment{m_source, -1});
        return;
    }

    // Split at the marks of the declared parameters; every other brace is text.
    QList<bool> used(m_parameters.size(), false);
    QString pending;
    qsizetype i = 0;
    while (i < m_source.size()) {
        if (m_source[i] == u'{') {
            const qsizetype close = m_source.indexOf(u'}', i + 1);
            // Gives -1 both for a brace that is never closed and for a name that was not declared.
            // With [min], "At least {min} of {x}" splits into "At least ", parameter 0 and " of
            // {x}".
            const int parameter = close < 0 ? -1 : int(m_parameters.indexOf(m_source.mid(i + 1, close - i - 1)));
            if (parameter >= 0) {
                // Text collected so far must go in before the parameter to keep the order; the
                // exchange also empties it for the next piece.
                if (!pending.isEmpty())
                    m_segments.append(Segment{std::exchange(pending, QString()), -1});
                m_segments.append(Segment{QString(), parameter});
                used[parameter] = true;
                i = close + 1;
                continue;
            }
        }
        // Only one character is taken, even after an unmatched brace, so a mark just behind it is
        // still found: in "{{min}" the first brace becomes text and {min} is filled.
        pending += m_source[i];
        ++i;
    }
    if (!pending.isEmpty())
        m_segments.append(Segment{pending, -1});
    for (qsizetype p = 0; p < used.size(); ++p) {
        if (!used[p])
            throw CatalogError("TextEntry: " + m_key.toStdString() + " declares the parameter "
                               + m_parameters[p].toStdString() + " but its text never uses it");
    }
}

QString TextEntry::text() const
{
    if (isParameterised())
        throw MissingTextParameter("TextEntry: " + m_key.toStdString() + " is a parameterised text and needs "
                                   + m_parameters.join(QStringLiteral(", ")).toStdString());
    return m_source;
}

QString TextEntry::fill(const TextArguments &arguments) const
{
    // A fixed text is returned whole, whatever arguments are given.
    if (!isParameterised())
        return m_source;
    QString out;
    for (const Segment &segment : m_segments) {
        if (segment.parameter < 0) {
            out += segment.text;
            continue;
        }
        const QString &name = m_parameters[segment.parameter];
        const auto it = arguments.constFind(name);
        if (it == arguments.cend())
            throw MissingTextParameter("TextEntry: " + m_key.toStdString() + " needs the parameter "
                                       + name.toStdString());
        // Values are appended without being scanned, so a value that contains "{max}" appears
        // literally.
        out += it->text();
    }
    return out;
}
