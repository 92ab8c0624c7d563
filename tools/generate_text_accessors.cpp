// Build-time generator of the typed text accessors.
//
// Reads the English and the Spanish catalog (JSON objects from dotted key to a
// fixed text or to {"parameters": [...], "text": "..."}), checks that both
// hold the same keys with the same parameters, and writes text_sections.h and
// text_sections.cpp: one enumerator per key, one class per section and
// subsection, one accessor per text. A key that is not in the catalogs then
// fails to compile instead of showing a blank label.
//
// Usage: generate_text_accessors <en.json> <es.json> <output dir>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &message)
{
    throw Failure(message.toStdString());
}

struct KeyInfo {
    QString key;
    QStringList parameters; // declared order of the English catalog
    QString text; // shown in the comment of its accessor
};

// The keys of the top-level object as they stand in the text. QJsonDocument
// keeps only one of two equal keys, so a repeated key would silently lose a
// text; this finds it.
QStringList topLevelKeys(const QByteArray &json)
{
    QStringList keys;
    int depth = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const qsizetype start = i + 1;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\')
                    ++i;
            }
            if (depth != 1)
                continue;
            qsizetype next = i + 1;
            while (next < json.size() && QChar::isSpace(uchar(json[next])))
                ++next;
            if (next < json.size() && json[next] == ':')
                keys << QString::fromUtf8(json.mid(start, i - start));
        }
    }
    return keys;
}

// Catalog file -> key -> parameters (and the text, for comments).
QMap<QString, KeyInfo> readCatalog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path + ": cannot read: " + file.errorString());
    const QByteArray json = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail(path + ": not valid JSON at offset " + QString::number(error.offset) + ": " + error.errorString());
    if (!document.isObject())
        fail(path + ": the catalog must be a JSON object");

    static const QRegularExpression keyPattern(QStringLiteral("^[A-Z0-9_]+(\\.[A-Z0-9_]+){1,3}$"));
    static const QRegularExpression parameterPattern(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
    QMap<QString, KeyInfo> keys;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (!keyPattern.match(key).hasMatch())
            fail(path + ": malformed key \"" + key + "\"");
        if (keys.contains(key))
            fail(path + ": duplicate key " + key);
        KeyInfo info{key, {}, {}};
        if (it.value().isString()) {
            info.text = it.value().toString();
        } else if (it.value().isObject()) {
            const QJsonObject entry = it.value().toObject();
            if (!entry.value(QStringLiteral("text")).isString() || !entry.value(QStringLiteral("parameters")).isArray())
                fail(path + ": " + key + " needs a \"text\" and a \"parameters\" array");
            for (const auto &parameter : entry.value(QStringLiteral("parameters")).toArray()) {
                const QString name = parameter.toString();
                if (!parameterPattern.match(name).hasMatch() || info.parameters.contains(name))
                    fail(path + ": " + key + " has a bad or repeated parameter \"" + name + "\"");
                info.parameters << name;
            }
            if (info.parameters.isEmpty())
                fail(path + ": " + key + " is an object without parameters");
            info.text = entry.value(QStringLiteral("text")).toString();
        } else {
            fail(path + ": " + key + " is neither a text nor a parameterised text");
        }
        keys.insert(key, info);
    }
    QSet<QString> seen;
    for (const QString &key : topLevelKeys(json)) {
        if (seen.contains(key))
            fail(path + ": the key " + key + " stands twice");
        seen.insert(key);
    }
    return keys;
}

void compareCatalogs(const QMap<QString, KeyInfo> &english, const QMap<QString, KeyInfo> &spanish)
{
    QStringList problems;
    for (const auto &info : english) {
        if (!spanish.contains(info.key)) {
            problems << info.key + " is missing in the Spanish catalog";
            continue;
        }
        QStringList a = info.parameters, b = spanish.value(info.key).parameters;
        a.sort();
        b.sort();
        if (a != b)
            problems << info.key + " has parameters [" + a.join(", ") + "] in English and [" + b.join(", ")
                    + "] in Spanish";
    }
    for (const auto &info : spanish) {
        if (!english.contains(info.key))
            problems << info.key + " is missing in the English catalog";
    }
    if (!problems.isEmpty())
        fail("the catalogs disagree:\n  " + problems.join("\n  "));
}

// Names that would not compile as identifiers, or that a common header
// defines as a macro (windows.h min/max, Qt's emit/signals, glibc major/minor).
const QSet<QString> &reservedNames()
{
    // clang-format off
    static const QSet<QString> names = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        "final", "override", "import", "module",
        // macros of common headers
        "min", "max", "small", "near", "far", "interface", "errno", "assert", "linux", "unix", "major", "minor",
        "makedev", "stdin", "stdout", "stderr", "offsetof", "setjmp", "emit", "signals", "slots", "foreach",
        "forever", "i386",
    };
    // clang-format on
    return names;
}

// Members of TextCatalog that a section accessor would hide.
const QSet<QString> &catalogMembers()
{
    static const QSet<QString> names = {
        "language",  "lookup",     "text",     "keys",         "sections", "size",
        "fixedText", "filledText", "fromJson", "fromResource", "entry",
    };
    return names;
}

QString camel(const QStringList &parts, bool upperFirst)
{
    QString out;
    for (const QString &part : parts) {
        for (const QString &word : part.split(u'_', Qt::SkipEmptyParts)) {
            const bool first = out.isEmpty();
            out += (first && !upperFirst) ? word.left(1).toLower() : word.left(1).toUpper();
            out += word.mid(1).toLower();
        }
    }
    if (out.isEmpty() || out.front().isDigit())
        out.prepend(upperFirst ? QStringLiteral("T") : QStringLiteral("t"));
    return out;
}

QString memberName(const QStringList &parts)
{
    QString name = camel(parts, false);
    if (reservedNames().contains(name))
        name += u'_';
    return name;
}

QString sectionName(const QString &part)
{
    QString name = memberName({part});
    if (catalogMembers().contains(name))
        name += u'_';
    return name;
}

QString cppString(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

// Comment text of one accessor: the English text on one line.
QString commentText(const QString &text)
{
    QString out = text;
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    return out;
}

struct Node {
    QStringList path; // key parts of this section or subsection
    std::map<QString, std::unique_ptr<Node>> children; // by part
    QList<KeyInfo> texts;
};

QString className(const Node &node)
{
    return camel(node.path, true) + QStringLiteral("Texts");
}

void checkUnique(QSet<QString> &seen, const QString &name, const QString &where)
{
    if (seen.contains(name))
        fail("two names map to the identifier " + name + " in " + where);
    seen.insert(name);
}

class Writer
{
public:
    explicit Writer(const QMap<QString, KeyInfo> &keys)
        : m_keys(keys)
    {
        m_root.path = {};
        for (const auto &info : keys) {
            const QStringList parts = info.key.split(u'.');
            Node *node = &m_root;
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
                auto &child = node->children[parts[i]];
                if (!child) {
                    child = std::make_unique<Node>();
                    child->path = parts.mid(0, i + 1);
                }
                node = child.get();
            }
            node->texts << info;
        }
        checkNode(m_root);
        QSet<QString> ids;
        for (const auto &info : keys)
            checkUnique(ids, memberName(info.key.split(u'.')), QStringLiteral("TextId"));
    }

    QString header() const
    {
        QString out;
        QTextStream s(&out);
        s << "// Generated from the text catalogs by generate_text_accessors. Do not edit.\n"
             "#pragma once\n\n"
             "#include \"i18n/text_entry.h\"\n\n"
             "#include <QString>\n\n"
             "#include <span>\n\n"
             "class TextCatalog;\n\n"
             "// One value per key of the catalogs, in key order.\n"
             "enum class TextId : int {\n";
        for (const auto &info : m_keys)
            s << "    " << memberName(info.key.split(u'.')) << ",\n";
        s << "};\n\n"
             "// The keys the accessors were compiled from, indexed by TextId.\n"
             "struct CompiledTextKey {\n"
             "    const char *key;\n"
             "    const char *parameters; // comma-separated, empty for a fixed text\n"
             "};\n"
             "std::span<const CompiledTextKey> compiledTextKeys();\n";
        declareClasses(s, m_root);
        s << "\n// The section accessors of a catalog; TextCatalog derives from it.\n"
             "class TextSections\n{\npublic:\n";
        for (const auto &[part, child] : m_root.children)
            s << "    " << className(*child) << " " << sectionName(part) << "() const;\n";
        s << "\nprotected:\n    TextSections() = default;\n    ~TextSections() = default;\n};\n";
        return out;
    }

    QString source() const
    {
        QString out;
        QTextStream s(&out);
        s << "// Generated from the text catalogs by generate_text_accessors. Do not edit.\n"
             "#include \"i18n/text_sections.h\"\n\n"
             "#include \"i18n/text_catalog.h\"\n\n"
             "#include <array>\n\n"
             "namespace {\n\n"
             "const std::array<CompiledTextKey, "
          << m_keys.size() << "> compiledKeys = {{\n";
        for (const auto &info : m_keys)
            s << "    {\"" << info.key << "\", \"" << info.parameters.join(u',') << "\"},\n";
        s << "}};\n\n"
             "} // namespace\n\n"
             "std::span<const CompiledTextKey> compiledTextKeys()\n{\n    return compiledKeys;\n}\n\n";
        for (const auto &[part, child] : m_root.children) {
            s << className(*child) << " TextSections::" << sectionName(part) << "() const\n{\n    return "
              << className(*child) << "(static_cast<const TextCatalog &>(*this));\n}\n\n";
        }
        defineClasses(s, m_root);
        return out;
    }

private:
    void checkNode(const Node &node)
    {
        const QString where = node.path.isEmpty() ? QStringLiteral("the catalog") : node.path.join(u'.');
        QSet<QString> members;
        for (const auto &[part, child] : node.children) {
            checkUnique(members, node.path.isEmpty() ? sectionName(part) : memberName({part}), where);
            for (const auto &info : node.texts) {
                if (info.key.split(u'.').last() == part)
                    fail(info.key + " is both a text and a subsection");
            }
        }
        for (const auto &info : node.texts)
            checkUnique(members, memberName({info.key.split(u'.').last()}), where);
        if (!node.path.isEmpty()) {
            if (!m_classes.contains(className(node)))
                m_classes.insert(className(node));
            else
                fail("two sections map to the class name " + className(node));
        }
        for (const auto &[part, child] : node.children)
            checkNode(*child);
    }

    static QString parameterList(const KeyInfo &info)
    {
        QStringList list;
        for (const QString &parameter : info.parameters)
            list << "const TextArgument &" + memberName({parameter});
        return list.join(", ");
    }

    // Children first, so that a section can return its subsections by value.
    void declareClasses(QTextStream &s, const Node &node) const
    {
        for (const auto &[part, child] : node.children)
            declareClasses(s, *child);
        if (node.path.isEmpty())
            return;
        const QString name = className(node);
        s << "\n// Texts under " << node.path.join(u'.') << ".\n"
          << "class " << name << "\n{\npublic:\n"
          << "    explicit " << name << "(const TextCatalog &catalog) : m_catalog(&catalog) {}\n";
        for (const auto &[part, child] : node.children)
            s << "    " << className(*child) << " " << memberName({part}) << "() const;\n";
        for (const auto &info : node.texts) {
            s << "    // \"" << commentText(info.text) << "\"\n";
            s << "    QString " << memberName({info.key.split(u'.').last()}) << "(" << parameterList(info)
              << ") const;\n";
        }
        s << "\nprivate:\n    const TextCatalog *m_catalog;\n};\n";
    }

    void defineClasses(QTextStream &s, const Node &node) const
    {
        for (const auto &[part, child] : node.children)
            defineClasses(s, *child);
        if (node.path.isEmpty())
            return;
        const QString name = className(node);
        for (const auto &[part, child] : node.children) {
            s << className(*child) << " " << name << "::" << memberName({part}) << "() const\n{\n"
              << "    return " << className(*child) << "(*m_catalog);\n}\n\n";
        }
        for (const auto &info : node.texts) {
            const QString id = "TextId::" + memberName(info.key.split(u'.'));
            s << "QString " << name << "::" << memberName({info.key.split(u'.').last()}) << "(" << parameterList(info)
              << ") const\n{\n";
            if (info.parameters.isEmpty()) {
                s << "    return m_catalog->fixedText(" << id << ");\n";
            } else {
                QStringList arguments;
                for (const QString &parameter : info.parameters)
                    arguments << "{QStringLiteral(\"" + cppString(parameter) + "\"), " + memberName({parameter}) + "}";
                s << "    return m_catalog->filledText(" << id << ", {" << arguments.join(", ") << "});\n";
            }
            s << "}\n\n";
        }
    }

    const QMap<QString, KeyInfo> &m_keys;
    Node m_root;
    QSet<QString> m_classes;
};

// Leaves an unchanged file alone, so that nothing recompiles needlessly.
void writeIfChanged(const QString &path, const QString &content)
{
    const QByteArray bytes = content.toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return;
    existing.close();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(path + ": cannot write: " + file.errorString());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <en.json> <es.json> <output dir>\n", argv[0]);
        return 2;
    }
    try {
        const auto english = readCatalog(QString::fromLocal8Bit(argv[1]));
        const auto spanish = readCatalog(QString::fromLocal8Bit(argv[2]));
        compareCatalogs(english, spanish);
        const QString outputDir = QString::fromLocal8Bit(argv[3]);
        if (!QDir().mkpath(outputDir))
            fail(outputDir + ": cannot create");
        const Writer writer(english);
        writeIfChanged(outputDir + "/text_sections.h", writer.header());
        writeIfChanged(outputDir + "/text_sections.cpp", writer.source());
    } catch (const Failure &failure) {
        std::fprintf(stderr, "generate_text_accessors: %s\n", failure.what());
        return 1;
    }
    return 0;
}
