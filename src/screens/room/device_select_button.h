#pragma once

#include "components/style/app_icons.h"
#include "room/media_device.h"

#include <QWidget>

class QAbstractButton;
class QVariantAnimation;
class RoomPopupMenu;

// A room control with a device choice: a 46 px pill holding the switch (its icon) and an
// upward arrow that opens the list of devices, the one in use marked.
class DeviceSelectButton : public QWidget
{
    Q_OBJECT

public:
    DeviceSelectButton(QRgb colour, AppIcon icon, AppIcon inactiveIcon, QWidget *parent = nullptr);

    void setActive(bool active);
    bool active() const { return m_active; }
    void setDescription(const QString &text);
    void setDevices(const MediaDeviceList &devices, const QString &selectedId);
    const MediaDeviceList &devices() const { return m_devices; }
    QString selectedId() const { return m_selectedId; }
    void retranslate();

    QAbstractButton *toggleButton() const { return m_toggle; }
    QAbstractButton *arrowButton() const { return m_arrow; }
    RoomPopupMenu *menu() const { return m_menu; }
    void openMenu();

    QColor glowColour() const;
    QSize sizeHint() const override;

signals:
    void toggled();
    void deviceChosen(const MediaDevice &device);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    AppIcon m_icon;
    AppIcon m_inactiveIcon;
    bool m_active = false;
    qreal m_activeness = 0;
    MediaDeviceList m_devices;
    QString m_selectedId;
    QAbstractButton *m_toggle;
    QAbstractButton *m_arrow;
    RoomPopupMenu *m_menu;
    QVariantAnimation *m_change;
};
