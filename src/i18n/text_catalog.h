#pragma once

#include "i18n/app_locale.h"
#include "i18n/text_entry.h"
#include "i18n/text_sections.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The texts of one language by dotted key ("HEADER.PLATFORMS"). The data is
// a JSON object from key to a fixed text or to
// {"parameters": ["name", ...], "text": "... {name} ..."}.
//
// Screens read it through the typed accessors inherited from TextSections
// (catalog.header().platforms(), catalog.form().validations().minLength(8)),
// so that a wrong key fails to compile. Nothing in a catalog changes after it
// is built.
class TextCatalog final : public TextSections
{
public:
    // Fails with CatalogError on malformed data: not a JSON object, a key
    // that is not two to four parts of A-Z, 0-9 and "_" joined by ".", a key
    // that is also a subsection of another key, or a malformed entry.
    static std::shared_ptr<const TextCatalog> fromJson(const QByteArray &json, AppLocale language);
    // The catalog compiled into the program for that language. Fails with
    // CatalogError when it is unreadable or disagrees with the accessors.
    static std::shared_ptr<const TextCatalog> fromResource(AppLocale language);

    TextCatalog(const TextCatalog &) = delete;
    TextCatalog &operator=(const TextCatalog &) = delete;
    ~TextCatalog() = default;

    AppLocale language() const { return m_language; }

    // The entry of a key, compared exactly; nullptr when the catalog has no
    // such key (a section name alone, another letter case). Never fails.
    const TextEntry *lookup(const QString &key) const;
    // The fixed text of a key. Fails with UnknownTextKey for a key the
    // catalog lacks, with MissingTextParameter for a parameterised one.
    QString text(const QString &key) const;
    // The text of a key with its parameters filled in.
    QString text(const QString &key, const TextArguments &arguments) const;

    // Every key, sorted.
    QStringList keys() const;
    // The distinct first parts of the keys, sorted.
    QStringList sections() const;
    qsizetype size() const { return qsizetype(m_entries.size()); }

    // Used by the typed accessors.
    QString fixedText(TextId id) const;
    QString filledText(TextId id, const TextArguments &arguments) const;

private:
    explicit TextCatalog(AppLocale language)
        : m_language(language)
    {
    }
    const TextEntry &entry(TextId id) const;

    AppLocale m_language;
    std::vector<TextEntry> m_entries;
    QHash<QString, qsizetype> m_index;
    std::vector<qsizetype> m_byId; // index into m_entries per TextId, -1 when absent
};

// What differs between the key sets and parameters of two catalogs, one line
// per difference ("X.Y is missing in es"); empty when they agree.
QStringList catalogDifferences(const TextCatalog &a, const TextCatalog &b);
// What differs between a catalog and the keys the accessors were compiled from.
QStringList compiledKeyDifferences(const TextCatalog &catalog);
