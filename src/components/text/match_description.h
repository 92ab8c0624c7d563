#pragma once

#include <QWidget>

class ExpandableText;

// A match's or a game's description in its card: a dark rounded box holding the text
// as expandable text, 8 lines at first, with "Show more" and "Show less" under it.
class MatchDescription : public QWidget
{
    Q_OBJECT

public:
    explicit MatchDescription(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    ExpandableText *expandableText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ExpandableText *m_text;
};
