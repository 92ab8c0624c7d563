#pragma once

// Rows, a model and a painting delegate for the list tests: rows whose height follows their
// text, so that a view over them has rows of different heights.

#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_row_delegate.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace listfixture {

struct Row {
    QString id;
    QString text;
    int score = 0;

    bool operator==(const Row &) const = default;
};

inline constexpr int kScoreRole = KeyedListModelBase::FirstRowRole;

struct Rows {
    static QString key(const Row &row) { return row.id; }
    static QString accessibleText(const Row &row) { return row.text; }
    static QList<int> roles() { return {kScoreRole}; }
    static QVariant data(const Row &row, int role) { return role == kScoreRole ? QVariant(row.score) : QVariant(); }
};

using Model = KeyedListModel<Row, Rows>;

// Row i of a list: "r<i>", a text whose length (and so its wrapped height) varies with i.
inline Row row(int i, const QString &prefix = QStringLiteral("r"))
{
    return {prefix + QString::number(i), QStringLiteral("row %1").arg(i) + QStringLiteral(" lorem").repeated(i % 7 * 3),
            i};
}

inline QList<Row> rows(int first, int count, const QString &prefix = QStringLiteral("r"))
{
    QList<Row> list;
    for (int i = first; i < first + count; ++i)
        list.append(row(i, prefix));
    return list;
}

struct TextLayout : RowLayout {
    QRect text;
};

// Lays the text out wrapped at the row's width, with a "link" hit area over its first 20 px
// carrying the row's id; counts its layouts per key.
class Delegate : public KeyedRowDelegate<Model, TextLayout>
{
public:
    static constexpr int kLinkArea = 7;

    using KeyedRowDelegate::KeyedRowDelegate;

    mutable QHash<QString, int> layouts;
    mutable QList<int> widths;

protected:
    TextLayout layOutRow(const Row &row, int width, const QStyleOptionViewItem &option) const override
    {
        ++layouts[row.id];
        widths.append(width);
        TextLayout layout;
        const QFontMetrics metrics(option.font);
        layout.text = metrics.boundingRect(QRect(4, 4, qMax(1, width - 8), 100000), Qt::TextWordWrap, row.text);
        layout.size = QSize(width, layout.text.height() + 8);
        layout.hitAreas.push_back({kLinkArea, QRect(0, 0, 20, layout.size.height()), row.id});
        return layout;
    }
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const Row &row,
                  const TextLayout &layout) const override
    {
        painter->drawText(layout.text.translated(option.rect.topLeft()), Qt::TextWordWrap, row.text);
    }
};

} // namespace listfixture

Q_DECLARE_METATYPE(listfixture::Row)
