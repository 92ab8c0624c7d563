#pragma once

#include <QWidget>

class QHBoxLayout;

// A side panel of a fixed width on the left and the main area filling the rest, both the
// whole height. Nothing hides or resizes the panel: at every window width it stands whole
// (the match page's game panel at 280, the chat page's conversations at 320).
class SidePanelLayout : public QWidget
{
    Q_OBJECT

public:
    SidePanelLayout(QWidget *main, QWidget *side, int sideWidth, QWidget *parent = nullptr);

    QWidget *mainArea() const { return m_main; }
    QWidget *sidePanel() const { return m_side; }
    int sideWidth() const { return m_sideWidth; }

private:
    QWidget *m_main;
    QWidget *m_side;
    int m_sideWidth;
};
