#pragma once

#include "components/style/app_icons.h"

#include <QAbstractButton>

class QVariantAnimation;

// One round control of the room's bar: a 46 px circle whose fill, border, glow and icon carry
// its state in its colour, changing over 200 ms. The tooltip is its accessible name.
class RoomControlButton : public QAbstractButton
{
    Q_OBJECT

public:
    RoomControlButton(QRgb colour, AppIcon icon, AppIcon inactiveIcon, QWidget *parent = nullptr);

    void setActive(bool active);
    bool active() const { return m_active; }
    void setIcons(AppIcon icon, AppIcon inactiveIcon);
    AppIcon shownIcon() const { return m_active ? m_icon : m_inactiveIcon; }
    void setDescription(const QString &text);

    // The glow its parent paints behind it; transparent when not active.
    QColor glowColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    AppIcon m_icon;
    AppIcon m_inactiveIcon;
    bool m_active = false;
    qreal m_activeness = 0;
    QVariantAnimation *m_change;
};
