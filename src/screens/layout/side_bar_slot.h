#pragma once

#include "components/style/app_icons.h"

#include <QWidget>

// A place in the side bar that follows the bar's expanded flag: the room
// controls and the LAN indicator. Until those exist it shows a stand-in: a
// round badge when collapsed, a small card with the title when expanded.
class SideBarSlot : public QWidget
{
    Q_OBJECT

public:
    SideBarSlot(AppIcon icon, QRgb colour, const QString &title, QWidget *parent = nullptr);

    virtual void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }
    void setTitle(const QString &title);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    QRgb m_colour;
    QString m_title;
    bool m_expanded = false;
};
