/*
 * Turns the JSON text of one language into an unchanging catalog and answers lookups on it.
 * Parsing stores entries in a vector, indexes them by key, and then maps each compiled text id to
 * a vector position, so the typed accessors need no string lookup while string keys go through the
 * hash. A resource is parsed first and then compared with the compiled keys, whereas JSON passed
 * in directly skips that comparison. Any failure throws before a catalog is handed out, so callers
 * never see a half-built one.
 */
#include "i18n/text_catalog.h"

#include "i18n/text_errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

// Q_INIT_RESOURCE must stand outside any namespace. Calling it is what keeps
// the resource of this static library in the final program.
static void initCatalogResources()
{
    Q_INIT_RESOURCE(catalogs);
}

namespace {

std::string describe(const QString &text)
{
    return text.toStdString();
}

// The Qt resource path has no file extension beyond .json and one file per language code, so a
// renamed code needs a renamed resource.
QString resourcePath(AppLocale language)
{
    return QStringLiteral(":/i18n/") + languageCode(language) + QStringLiteral(".json");
}

// Two to four parts of A-Z, 0-9 and "_", joined by dots. Checked by hand: the catalog has
// hundreds of keys and is read at every start.
bool isCatalogKey(QStringView key)
{
    // Counting starts at one because dots separate parts: "A.B" ends with two parts, while
    // "HEADER" ends with one and is refused.
    int parts = 1;
    qsizetype partLength = 0;
    for (const QChar c : key) {
        if (c == u'.') {
            // A dot with nothing before it ends the scan, which refuses ".A" and "A..B"; an empty
            // last part, as in "A.", is caught by the final test.
            if (partLength == 0)
                return false;
            ++parts;
            partLength = 0;
        } else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') {
            ++partLength;
        } else {
            return false;
        }
    }
    return partLength > 0 && parts >= 2 && parts <= 4;
}

// Sorts a copy, so comparisons ignore the declared order: [min, max] and [max, min] count as
// equal.
QStringList sortedParameters(const TextEntry &entry)
{
    QStringList parameters = entry.parameters();
    parameters.sort();
    return parameters;
}

} // namespace

// Works in three passes: read and index the entries, check the keys against each other, then
// resolve the compiled ids. An exception in any pass releases the partial catalog through its
// shared pointer.
std::shared_ptr<const TextCatalog> TextCatalog::fromJson(const QByteArray &json, AppLocale language)
{
    const std::string where = "TextCatalog: " + describe(appLocaleName(language)) + ": ";
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw CatalogError(where + "not valid JSON at offset " + std::to_string(error.offset) + ": "
                           + describe(error.errorString()));
    if (!document.isObject())
        throw CatalogError(where + "the catalog is not a JSON object");

    // The constructor is private, so std::make_shared could not call it. The pointer is non-const
    // only while the catalog is being filled.
    std::shared_ptr<TextCatalog> catalog(new TextCatalog(language));
    const QJsonObject object = document.object();
    catalog->m_entries.reserve(std::size_t(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (!isCatalogKey(key))
            throw CatalogError(where + "malformed key \"" + describe(key) + "\"");
        if (catalog->m_index.contains(key))
            throw CatalogError(where + "duplicate key " + describe(key));
        const QJsonValue value = it.value();
        if (value.isString()) {
            catalog->m_entries.emplace_back(key, value.toString(), QStringList());
        } else if (value.isObject()) {
            const QJsonObject entry = value.toObject();
            const QJsonValue text = entry.value(QStringLiteral("text"));
            const QJsonValue parameters = entry.value(QStringLiteral("parameters"));
            // An empty parameter array is refused because TextEntry takes an empty list to mean a
            // fixed text, and its {name} marks would then be shown as they are.
            if (!text.isString() || !parameters.isArray() || parameters.toArray().isEmpty())
                throw CatalogError(where + describe(key) + " needs a \"text\" and a non-empty \"parameters\" array");
            QStringList names;
            for (const QJsonValue &name : parameters.toArray()) {
                if (!name.isString())
                    throw CatalogError(where + describe(key) + " has a parameter name that is not a text");
                names << name.toString();
            }
            // The TextEntry constructor checks the names and their use in the text, and throws
            // CatalogError itself.
            catalog->m_entries.emplace_back(key, text.toString(), names);
        } else {
            throw CatalogError(where + describe(key) + " is neither a text nor a parameterised text");
        }
        // Stores the position of the entry just appended, 0 for the first. Positions stay valid if
        // the vector reallocates, which pointers would not.
        catalog->m_index.insert(key, qsizetype(catalog->m_entries.size()) - 1);
    }

    // A part that names a text cannot also name a subsection.
    for (const TextEntry &entry : catalog->m_entries) {
        QString prefix = entry.key();
        // Walks up the parents of a key and stops at two parts, since a single part can never be a
        // key. For "A.B.C.D" it checks "A.B.C" and then "A.B"; for "A.B" the first and last dot
        // coincide and nothing is checked. This needs the full index, hence the separate pass.
        for (qsizetype dot = prefix.lastIndexOf(u'.'); dot > prefix.indexOf(u'.'); dot = prefix.lastIndexOf(u'.')) {
            prefix.truncate(dot);
            if (catalog->m_index.contains(prefix))
                throw CatalogError(where + describe(prefix) + " is both a text and a subsection");
        }
    }

    const auto compiled = compiledTextKeys();
    catalog->m_byId.assign(compiled.size(), -1);
    // The position in compiledTextKeys() is the numeric TextId, so both must keep the same order.
    // A compiled key that this catalog lacks gets -1 here instead of failing, which lets fromJson
    // accept partial catalogs.
    for (std::size_t id = 0; id < compiled.size(); ++id)
        catalog->m_byId[id] = catalog->m_index.value(QString::fromLatin1(compiled[id].key), -1);
    return catalog;
}

std::shared_ptr<const TextCatalog> TextCatalog::fromResource(AppLocale language)
{
    // A function-local static runs the registration once, on the first call, and before the file
    // below is opened; the comma expression only gives it a value to store.
    static const bool resourcesReady = (initCatalogResources(), true);
    Q_UNUSED(resourcesReady);
    QFile file(resourcePath(language));
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogError("TextCatalog: cannot read " + describe(file.fileName()) + ": "
                           + describe(file.errorString()));
    auto catalog = fromJson(file.readAll(), language);
    // Both directions count: a compiled key without a text and a text without an accessor each
    // make the load fail, with all differences in one message.
    const QStringList differences = compiledKeyDifferences(*catalog);
    if (!differences.isEmpty())
        throw CatalogError("TextCatalog: " + describe(file.fileName()) + " disagrees with the compiled accessors: "
                           + describe(differences.join(QStringLiteral("; "))));
    return catalog;
}

// The returned pointer leads into the entry vector, so it is valid only while the catalog lives.
const TextEntry *TextCatalog::lookup(const QString &key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? nullptr : &m_entries[std::size_t(*it)];
}

// The error for a parameterised entry comes from TextEntry::text(), after the key has been found.
QString TextCatalog::text(const QString &key) const
{
    const TextEntry *found = lookup(key);
    if (!found)
        throw UnknownTextKey("TextCatalog: " + describe(appLocaleName(m_language)) + " has no text " + describe(key));
    return found->text();
}

QString TextCatalog::text(const QString &key, const TextArguments &arguments) const
{
    const TextEntry *found = lookup(key);
    if (!found)
        throw UnknownTextKey("TextCatalog: " + describe(appLocaleName(m_language)) + " has no text " + describe(key));
    return found->fill(arguments);
}

QStringList TextCatalog::keys() const
{
    // QHash gives its keys in no fixed order, so sorting is what makes the result repeatable.
    QStringList keys = m_index.keys();
    keys.sort();
    return keys;
}

QStringList TextCatalog::sections() const
{
    QSet<QString> sections;
    for (const TextEntry &entry : m_entries)
        sections.insert(entry.key().section(u'.', 0, 0));
    QStringList sorted(sections.begin(), sections.end());
    sorted.sort();
    return sorted;
}

// Resolves a compiled id through m_byId and serves both accessor functions below. The reference is
// valid as long as the catalog.
const TextEntry &TextCatalog::entry(TextId id) const
{
    const auto index = std::size_t(id);
    // The range test must come first, as it guards the read of m_byId; a negative entry marks a
    // key absent from this catalog.
    if (index >= m_byId.size() || m_byId[index] < 0) {
        const auto compiled = compiledTextKeys();
        // The key is looked up only for the message, and an id outside the compiled list is
        // reported as "?".
        const char *key = index < compiled.size() ? compiled[index].key : "?";
        throw UnknownTextKey("TextCatalog: " + describe(appLocaleName(m_language)) + " has no text " + key);
    }
    return m_entries[std::size_t(m_byId[index])];
}

QString TextCatalog::fixedText(TextId id) const
{
    return entry(id).text();
}

QString TextCatalog::filledText(TextId id, const TextArguments &arguments) const
{
    return entry(id).fill(arguments);
}

// Compares keys and parameter names, not the wording. The first loop finds keys missing in b and
// differing parameters; the second needs to look only for keys missing in a.
QStringList catalogDifferences(const TextCatalog &a, const TextCatalog &b)
{
    const QString nameA = languageCode(a.language());
    const QString nameB = languageCode(b.language());
    QStringList differences;
    for (const QString &key : a.keys()) {
        const TextEntry *other = b.lookup(key);
        if (!other) {
            differences << key + QStringLiteral(" is missing in ") + nameB;
            continue;
        }
        // The key came from a.keys(), so this lookup cannot give null.
        const QStringList parametersA = sortedParameters(*a.lookup(key));
        const QStringList parametersB = sortedParameters(*other);
        if (parametersA != parametersB)
            differences << key + QStringLiteral(" has parameters [") + parametersA.join(QStringLiteral(", "))
                    + QStringLiteral("] in ") + nameA + QStringLiteral(" and [")
                    + parametersB.join(QStringLiteral(", ")) + QStringLiteral("] in ") + nameB;
    }
    for (const QString &key : b.keys()) {
        if (!a.lookup(key))
            differences << key + QStringLiteral(" is missing in ") + nameA;
    }
    return differences;
}

// Reports missing keys and parameter mismatches in compiled order, then keys without an accessor
// in sorted order.
QStringList compiledKeyDifferences(const TextCatalog &catalog)
{
    QStringList differences;
    QSet<QString> compiledKeys;
    for (const CompiledTextKey &compiled : compiledTextKeys()) {
        const QString key = QString::fromLatin1(compiled.key);
        compiledKeys.insert(key);
        const TextEntry *entry = catalog.lookup(key);
        if (!entry) {
            differences << key + QStringLiteral(" is missing");
            continue;
        }
        // The compiled names are one comma-separated string: "min,max" becomes [max, min] after
        // sorting. Skipping empty parts makes a text without parameters give an empty list, not a
        // list holding one empty name.
        QStringList expected = QString::fromLatin1(compiled.parameters).split(u',', Qt::SkipEmptyParts);
        expected.sort();
        if (sortedParameters(*entry) != expected)
            differences << key + QStringLiteral(" has parameters [")
                    + sortedParameters(*entry).join(QStringLiteral(", ")) + QStringLiteral("], the accessors expect [")
                    + expected.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    for (const QString &key : catalog.keys()) {
        if (!compiledKeys.contains(key))
            differences << key + QStringLiteral(" has no accessor");
    }
    return differences;
}
