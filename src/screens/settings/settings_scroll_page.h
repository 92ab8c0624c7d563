#pragma once

#include <QScrollArea>

// A settings page: its content in a vertical scroll view, centred, with the
// page's margins around it.
class SettingsScrollPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit SettingsScrollPage(QWidget *content, QWidget *parent = nullptr, int maxContentWidth = 1200);

    QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
};
