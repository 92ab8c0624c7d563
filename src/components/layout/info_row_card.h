#pragma once

#include "components/style/app_icons.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

// One row of a match page's live parts (the LAN panel, the live-room card): an 18 px icon in
// its colour, then a wrapping line of the title, "—" and the status text, and the trailing
// controls at the right.
class InfoRowCard : public QWidget
{
    Q_OBJECT

public:
    explicit InfoRowCard(AppIcon icon, QWidget *parent = nullptr);

    void setIconColour(QRgb colour);
    void setTitle(const QString &title);
    void setStatus(const QString &status);
    // The card takes the control; its order is the order added.
    void addTrailing(QWidget *control);

    QRgb iconColour() const { return m_colour; }
    QString title() const;
    QString status() const;
    // The status line, for a card's owner to name it (two cards can share a page).
    QLabel *statusLabel() const { return m_status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    QRgb m_colour;
    QLabel *m_title;
    QLabel *m_separator;
    QLabel *m_status;
    QHBoxLayout *m_trailing;
};
