#!/usr/bin/env python3
"""Writes src/database/tables/*_table.{h,cpp}, the row class, companion and table class of
each table of the local store, and src/database/conversions.{h,cpp}, the field-by-field
conversions from backend models to rows, from the descriptions below. Run it after changing
them and commit its output: python3 tools/generate_store_tables.py
With --out DIR it writes under DIR instead of src/ (scripts/check-generated.sh compares)."""

import argparse
import os
import re

NOW = "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)"


class Col:
    def __init__(self, name, kind, nullable=False, default=None, expression=False, constraint=None,
                 enum=None, member=None, init=None):
        self.name = name
        self.kind = kind  # text, integer, boolean, dateTime, enum, strings, platforms
        self.nullable = nullable
        self.default = default
        self.expression = expression
        self.constraint = constraint
        self.enum = enum
        self.field = re.sub(r"_([a-z])", lambda m: m.group(1).upper(), name)
        # C++ keywords take another member name; the field keeps its own name everywhere else.
        self.member = member or self.field
        # The row's own default when it is not the type's first value (an enum's SQL default).
        self.init = init
        if kind == "boolean":
            self.constraint = 'CHECK ("%s" IN (0, 1))' % name

    @property
    def sql_kind(self):
        return {"text": "text", "integer": "integer", "boolean": "boolean", "dateTime": "dateTime",
                "enum": "integer", "strings": "text", "platforms": "text"}[self.kind]

    @property
    def converted(self):
        return self.kind in ("enum", "strings", "platforms")

    @property
    def base_type(self):
        return {"text": "QString", "integer": "qint64", "boolean": "bool", "dateTime": "QDateTime",
                "enum": self.enum, "strings": "QStringList", "platforms": "QList<PlatformId>"}[self.kind]

    @property
    def cpp_type(self):
        return "std::optional<%s>" % self.base_type if self.nullable else self.base_type

    @property
    def initializer(self):
        if self.nullable:
            return ""
        if self.init:
            return " = %s" % self.init
        return {"integer": " = 0", "boolean": " = false", "enum": "{}"}.get(self.kind, "")


def now(name):
    return Col(name, "dateTime", default=NOW, expression=True)


class Table:
    def __init__(self, name, prefix, columns, primary_key=True, companion=True, row_extra="", notes=""):
        self.name = name
        self.prefix = prefix
        self.columns = columns
        self.primary_key = primary_key
        self.companion = companion
        self.row_extra = row_extra
        self.notes = notes


TABLES = [
    Table("user", "User", [
        Col("id", "text"), Col("name", "text"), Col("username", "text"), Col("thumb", "text"),
        Col("image", "text"), now("last_updated"),
        Col("subscription_status", "enum", enum="SubscriptionStatus"),
    ]),
    Table("friendship", "Friendship", [
        Col("id", "text"), Col("user", "text", constraint="REFERENCES user (id)"),
        Col("status", "enum", enum="FriendshipStatus"), Col("created_at", "dateTime"), now("last_updated"),
    ]),
    Table("game", "Game", [
        Col("id", "text"), Col("name", "text"), Col("slug", "text"),
        Col("api_id", "integer", constraint="UNIQUE"), Col("platforms", "platforms"),
        Col("background", "text", nullable=True), Col("screenshots", "strings"), Col("description", "text"),
        now("last_updated"),
    ]),
    Table("match", "Match", [
        Col("id", "text"), Col("game", "text", constraint="REFERENCES game (id)"), Col("title", "text"),
        Col("platform", "enum", enum="PlatformId"), Col("date", "dateTime"),
        Col("user", "text", constraint="REFERENCES user (id)"), Col("description", "text"),
        Col("duration", "integer"), Col("private", "boolean", member="isPrivate"),
        Col("tournament", "text", nullable=True), Col("status", "enum", enum="MatchStatus"),
        Col("joined", "strings"), Col("inviteds", "strings"), Col("blocked_users", "strings"),
        Col("created_at", "dateTime"), now("last_updated"), Col("updated_at", "dateTime", nullable=True),
        Col("lan_enabled", "boolean", default="0"),
    ], row_extra="""
    // The row that a JSON map of toJson's form describes; throws StoreReadError.
    static MatchData fromJson(const QJsonObject &json);
    // The same row with a new status and/or joined list.
    MatchData copyWith(std::optional<MatchStatus> newStatus = std::nullopt,
                       std::optional<QStringList> newJoined = std::nullopt) const;
"""),
    Table("conversation", "Conversation", [
        Col("id", "text"), Col("unread_count", "integer", default="0"),
        Col("has_reached_end", "boolean", default="0"),
    ]),
    Table("chat_message", "ChatMessage", [
        Col("id", "text"), Col("status", "enum", enum="ChatMessageStatus"), Col("content", "text"),
        Col("conversation", "text"), Col("creator", "text", constraint="REFERENCES user (id)"),
        Col("date", "dateTime"), Col("updated_at", "dateTime", nullable=True),
        Col("parent_message", "text", nullable=True, constraint="REFERENCES chat_message (id)"),
        Col("type", "enum", enum="ChatMessageType"),
        Col("send_state", "enum", enum="SendState", default="2", init="SendState::confirmed"),
        Col("send_error", "text", nullable=True), Col("client_id", "text", nullable=True),
    ]),
    Table("attachment", "Attachment", [
        Col("id", "text"), Col("message", "text", constraint="REFERENCES chat_message (id)"),
        Col("thumb", "text", nullable=True), Col("file", "text"), Col("type", "enum", enum="AttachmentType"),
        Col("created_at", "dateTime"), Col("updated_at", "dateTime", nullable=True),
    ]),
    Table("notification", "Notification", [
        Col("id", "text"), Col("type", "enum", enum="NotificationType"), Col("title", "text"),
        Col("thumb", "text", nullable=True), Col("sender", "text", nullable=True, constraint="REFERENCES user (id)"),
        Col("path", "text"), Col("read", "boolean"), Col("date", "dateTime"), now("created_at"),
    ]),
    Table("notifications_config", "NotificationsConfig", [
        Col("origin", "text"), Col("type", "enum", enum="NotificationConfigurationType"),
        Col("status", "enum", enum="NotificationConfigurationStatus"), Col("change_at", "dateTime", nullable=True),
    ], primary_key=False, companion=False),
]

HEADER_NOTE = "// Generated by tools/generate_store_tables.py; edit the schema there, not this file.\n"


class Conversion:
    """A model to a row (Data) or insert record (Companion) of a table, field by field.

    Every column of the table is set from the model's member of the same name unless the
    column is skipped or given an expression of its own; `params` are extra parameters."""

    def __init__(self, name, table, target, model, param, note, skip=(), exprs=None, params=""):
        self.name = name
        self.table = next(t for t in TABLES if t.name == table)
        self.target = target  # "Data" or "Companion"
        self.model = model
        self.param = param
        self.note = note
        self.skip = set(skip)
        self.exprs = exprs or {}
        self.params = params

    @property
    def result(self):
        return self.table.prefix + self.target

    def signature(self):
        extra = ", " + self.params if self.params else ""
        return "%s %s(const %s &%s%s)" % (self.result, self.name, self.model, self.param, extra)


CONVERSIONS = [
    Conversion("toMatchCompanion", "match", "Companion", "Match", "match",
               "Every column but last_updated and updated_at; tournament present even when null.",
               skip=("last_updated", "updated_at"), exprs={"duration": "qint64(match.duration)"}),
    Conversion("toChatMessageCompanion", "chat_message", "Companion", "ChatMessage", "message",
               "Every column but parent_message and the send's own (state, error, client id); updated_at\n"
               "// present even when null.",
               skip=("parent_message", "send_state", "send_error", "client_id")),
    Conversion("toNotificationCompanion", "notification", "Companion", "UserNotification", "notification",
               "Every column but created_at; thumb and sender present even when null. The\n"
               "// notification's recipient (the signed-in user) is not stored.",
               skip=("created_at",)),
    Conversion("toGameCompanion", "game", "Companion", "Game", "game",
               "Every column, api_id from the RAWG game id, background present even when null and\n"
               "// last_updated the current local time.",
               exprs={"api_id": "qint64(game.gameId)", "last_updated": "QDateTime::currentDateTime()"}),
    Conversion("toUserCompanion", "user", "Companion", "PublicUser", "user",
               "Every column, last_updated the given time; the connection status is not kept.",
               exprs={"last_updated": "lastUpdated"}, params="const QDateTime &lastUpdated"),
    Conversion("toUserData", "user", "Data", "PublicUser", "user",
               "A row for a user that was stored but could not be read back; the connection status\n"
               "// is not kept.",
               exprs={"last_updated": "lastUpdated"}, params="const QDateTime &lastUpdated"),
    Conversion("toChatMessageData", "chat_message", "Data", "ChatMessage", "message",
               "A message row from the backend's message, confirmed and without parent.",
               skip=("parent_message", "send_error", "client_id"), exprs={"send_state": "SendState::confirmed"}),
]

MODEL_HEADERS = {"Match": "match", "ChatMessage": "chat_message", "UserNotification": "user_notification",
                 "Game": "game", "PublicUser": "public_user"}


def conversions_header():
    out = [HEADER_NOTE, "#pragma once\n\n"]
    tables = sorted({c.table.name for c in CONVERSIONS})
    out.extend('#include "database/tables/%s_table.h"\n' % name for name in tables)
    models = sorted({MODEL_HEADERS[c.model] for c in CONVERSIONS})
    out.extend('#include "models/%s.h"\n' % name for name in models)
    out.append("\n#include <QDateTime>\n\n")
    out.append("// Backend models as the store writes them. Columns left absent take their default on\n"
               "// the first insert and keep their stored value on every later insert-or-update.\n")
    out.append("\n")
    for c in CONVERSIONS:
        out.append("// %s\n%s;\n" % (c.note, c.signature()))
    return "".join(out)


def conversions_source():
    out = [HEADER_NOTE, '#include "database/conversions.h"\n']
    for c in CONVERSIONS:
        var = "companion" if c.target == "Companion" else "row"
        out.append("\n%s\n{\n    %s %s;\n" % (c.signature(), c.result, var))
        for col in c.table.columns:
            if col.name in c.skip:
                continue
            expr = c.exprs.get(col.name, "%s.%s" % (c.param, col.member))
            out.append("    %s.%s = %s;\n" % (var, col.member, expr))
        out.append("    return %s;\n}\n" % var)
    return "".join(out)


def cstr(text):
    return 'QStringLiteral("%s")' % text.replace("\\", "\\\\").replace('"', '\\"')


def header(t):
    data, comp, table = t.prefix + "Data", t.prefix + "Companion", t.prefix + "Table"
    out = [HEADER_NOTE, "#pragma once\n\n"]
    out.append('#include "database/sqlite/sql_table.h"\n#include "database/value.h"\n#include "models/enums.h"\n'
               '#include "models/json_write.h"\n\n')
    out.append("#include <QDateTime>\n#include <QJsonObject>\n#include <QList>\n#include <QString>\n"
               "#include <QStringList>\n\n#include <optional>\n\n")
    out.append("class %s;\n\n" % table)
    out.append('// One row of the table "%s". Immutable by convention: a changed row is a new object.\n' % t.name)
    out.append("struct %s {\n" % data)
    for c in t.columns:
        out.append("    %s %s%s;\n" % (c.cpp_type, c.member, c.initializer))
    out.append("\n    // SQL column name to storage value; optional fields that are none are left out.\n")
    out.append("    ColumnValues toColumns() const;\n")
    out.append("    // Keys are the field names, in field order; optional fields that are none are null.\n")
    out.append("    OrderedJson toOrderedJson() const;\n")
    out.append("    QJsonObject toJson() const { return toOrderedJson().toObject(); }\n")
    out.append("    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }\n")
    out.append("    QString toString() const;\n")
    out.append(t.row_extra)
    out.append("\n    friend bool operator==(const %s &a, const %s &b);\n};\n\n" % (data, data))
    out.append("size_t qHash(const %s &row, size_t seed = 0);\n\n" % data)
    if t.companion:
        out.append('// Insert and update record of the table "%s": only present values are written.\n' % t.name)
        out.append("struct %s {\n    using Table = %s;\n\n" % (comp, table))
        for c in t.columns:
            out.append("    Value<%s> %s;\n" % (c.cpp_type, c.member))
        out.append("    Value<qint64> rowid;\n\n")
        out.append("    // The present values only, rowid last.\n    ColumnValues toColumns() const;\n")
        out.append("    QString toString() const;\n\n")
        out.append("    friend bool operator==(const %s &a, const %s &b) { return a.toColumns() == b.toColumns(); }\n"
                   % (comp, comp))
        out.append("};\n\n")
    out.append('// The table "%s": its columns, its CREATE statement and the reading of its rows.\n' % t.name)
    out.append("class %s : public SqlTable\n{\npublic:\n" % table)
    out.append("    using Row = %s;\n" % data)
    if t.companion:
        out.append("    using Companion = %s;\n" % comp)
    out.append('    static constexpr const char *kName = "%s";\n\n' % t.name)
    out.append("    explicit %s(QString alias = {});\n" % table)
    out.append("    %s createAlias(const QString &alias) const { return %s(alias); }\n\n" % (table, table))
    out.append("    // The row under the columns \"<prefix>.<column>\", or plain \"<column>\" without a prefix.\n")
    out.append("    // Throws StoreReadError for a NULL in a NOT NULL column or an unreadable value.\n")
    out.append("    %s map(const SqlRow &row, const QString &prefix = {}) const;\n" % data)
    out.append("    // None when every column is NULL: the unmatched side of an outer join.\n")
    out.append("    std::optional<%s> mapOrNone(const SqlRow &row, const QString &prefix = {}) const;\n\n" % data)
    for c in t.columns:
        out.append("    TableColumn %s() const { return column(%s); }\n" % (c.member, cstr(c.name)))
    out.append("};\n")
    return "".join(out)


def source(t):
    data, comp, table = t.prefix + "Data", t.prefix + "Companion", t.prefix + "Table"
    out = [HEADER_NOTE, '#include "database/tables/%s_table.h"\n\n' % t.name]
    out.append('#include "database/column_codec.h"\n#include "database/codecs/row_format.h"\n\n')
    out.append("namespace {\n\nconst TableSchema &schema()\n{\n    static const TableSchema table{%s,\n        {\n"
               % cstr(t.name))
    for c in t.columns:
        default = cstr(c.default) if c.default else "{}"
        constraint = cstr(c.constraint) if c.constraint else "{}"
        out.append("            {%s, %s, SqlKind::%s, %s, %s, %s, %s, %s},\n" % (
            cstr(c.name), cstr(c.field), c.sql_kind, str(c.nullable).lower(), default,
            str(c.expression).lower(), constraint, str(c.converted).lower()))
    out.append("        },\n        %s};\n    return table;\n}\n\n} // namespace\n\n" % str(t.primary_key).lower())

    out.append("ColumnValues %s::toColumns() const\n{\n    ColumnValues values;\n" % data)
    for c in t.columns:
        out.append('    putColumn(values, QStringLiteral("%s"), %s);\n' % (c.name, c.member))
    out.append("    return values;\n}\n\n")

    out.append("OrderedJson %s::toOrderedJson() const\n{\n    OrderedJson json;\n" % data)
    for c in t.columns:
        out.append('    json.insert("%s", jsonField(%s));\n' % (c.field, c.member))
    out.append("    return json;\n}\n\n")

    out.append("QString %s::toString() const\n{\n    return TextForm(\"%s\")\n" % (data, data))
    for c in t.columns:
        out.append('        .field("%s", %s)\n' % (c.field, c.member))
    out.append("        .done();\n}\n\n")

    out.append("bool operator==(const %s &a, const %s &b)\n{\n    return " % (data, data))
    out.append("\n        && ".join("sameField(a.%s, b.%s)" % (c.member, c.member) for c in t.columns))
    out.append(";\n}\n\n")

    out.append("size_t qHash(const %s &row, size_t seed)\n{\n" % data)
    for c in t.columns:
        out.append("    seed = hashField(seed, row.%s);\n" % c.member)
    out.append("    return seed;\n}\n\n")

    if t.companion:
        out.append("ColumnValues %s::toColumns() const\n{\n    ColumnValues values;\n" % comp)
        for c in t.columns:
            out.append('    putValue(values, QStringLiteral("%s"), %s);\n' % (c.name, c.member))
        out.append('    putValue(values, QStringLiteral("rowid"), rowid);\n    return values;\n}\n\n')
        out.append("QString %s::toString() const\n{\n    return TextForm(\"%s\")\n" % (comp, comp))
        for c in t.columns:
            out.append('        .value("%s", %s)\n' % (c.field, c.member))
        out.append('        .value("rowid", rowid)\n        .done();\n}\n\n')

    out.append("%s::%s(QString alias)\n    : SqlTable(schema(), std::move(alias))\n{\n}\n\n" % (table, table))
    out.append("%s %s::map(const SqlRow &row, const QString &prefix) const\n{\n" % (data, table))
    out.append("    const RowReader reader(row, prefix, aliasedName());\n    return %s{\n" % data)
    for c in t.columns:
        out.append('        reader.get<%s>("%s"),\n' % (c.cpp_type, c.name))
    out.append("    };\n}\n\n")
    out.append("std::optional<%s> %s::mapOrNone(const SqlRow &row, const QString &prefix) const\n{\n" % (data, table))
    out.append("    if (RowReader(row, prefix, aliasedName()).allNull(columnNames()))\n        return std::nullopt;\n")
    out.append("    return map(row, prefix);\n}\n")
    return "".join(out)


def generated():
    """Relative path under src/ to the text of every generated file."""
    files = {}
    for t in TABLES:
        files["database/tables/%s_table.h" % t.name] = header(t)
        files["database/tables/%s_table.cpp" % t.name] = source(t)
    files["database/conversions.h"] = conversions_header()
    files["database/conversions.cpp"] = conversions_source()
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    parser.add_argument("--out", default=default_out, help="the folder that stands for src/")
    args = parser.parse_args()
    for relative, text in generated().items():
        path = os.path.join(args.out, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
