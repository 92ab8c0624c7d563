#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class ExpandableText;

// A match's or a game's description in its card: a dark rounded box holding the text
// as expandable text, 8 lines at first, with "Show more" and "Show less" under it. Web
// addresses in it open in the system's browser, and only http and https ones: a description
// is anybody's text.
class MatchDescription : public QWidget
{
    Q_OBJECT

public:
    explicit MatchDescription(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    ExpandableText *expandableText() const { return m_text; }
    // Opens a link; the system's URL handler unless replaced (tests). False: it could not.
    void setUrlOpener(std::function<bool(const QUrl &)> opener);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open(const QString &linkText);

    ExpandableText *m_text;
    std::function<bool(const QUrl &)> m_openUrl;
};
