#pragma once

#include <QWidget>

class NewMatchButton;
class PlainText;
class QLabel;
class QVBoxLayout;

// The home page of a player whose platforms have no game yet: a controller, "There are no
// matches for" and the button that starts a new match. Larger on windows wider than 800 px.
class HomeEmptyState : public QWidget
{
    Q_OBJECT

public:
    explicit HomeEmptyState(QWidget *parent = nullptr);

    NewMatchButton *button() const { return m_button; }
    PlainText *text() const { return m_text; }
    void retranslate();

signals:
    void newMatch();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth();

    QVBoxLayout *m_column;
    QLabel *m_icon;
    PlainText *m_text;
    NewMatchButton *m_button;
    int m_wide = -1;
};
