#pragma once

#include "components/lists/keyed_list_model.h"
#include "components/media/list_pictures.h"
#include "database/tables/user_table.h"

#include <QSyntaxHighlighter>
#include <QWidget>

class KeyedListView;
class QPlainTextEdit;
class RowDelegate;

struct MentionRowTraits {
    static QString key(const UserData &user) { return user.id; }
    static QString accessibleText(const UserData &user) { return user.name + QStringLiteral(" @") + user.username; }
};
using MentionListModel = KeyedListModel<UserData, MentionRowTraits>;

// The candidates of a typed "@word", shown above the field, at most 300 high, each with the
// user's round picture. Arrow keys, Enter and Tab reach it through the field while it shows;
// Escape hides it.
class MentionPopup final : public QWidget
{
    Q_OBJECT

public:
    // loadImage: where the pictures come from; empty shows initials.
    explicit MentionPopup(QWidget *window, ListPictures::Loader loadImage = {});

    // Shows the users above `anchor` (a widget of the same window), or hides with none.
    void showFor(const QList<UserData> &users, QWidget *anchor);
    // Handles a key of the field while shown: true when it was the popup's.
    bool handleKey(int key);
    const MentionListModel &model() const { return m_model; }
    KeyedListView *view() const { return m_view; }

signals:
    void chosen(const UserData &user);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MentionListModel m_model;
    KeyedListView *m_view;
    ListPictures *m_pictures;
    RowDelegate *m_delegate;
};

// Colours the "@word"s of a field.
class MentionHighlighter final : public QSyntaxHighlighter
{
public:
    explicit MentionHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};
