#pragma once

#include "components/style/app_icons.h"

#include <QAbstractButton>

class QVariantAnimation;

// One entry of the settings menu.
struct SettingsItem {
    AppIcon icon;
    QString title;
    QString description;
    QString route;
    QRgb colour = 0;
};

// A card of the settings menu: icon box, title, description and an arrow; it
// takes the item's colour while the pointer is over it. A click (or Space) opens
// the item's page.
class SettingsCard : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsCard(SettingsItem item, QWidget *parent = nullptr);

    void setItem(SettingsItem item);
    const SettingsItem &item() const { return m_item; }
    bool hovered() const { return m_hovered; }
    // 0 at rest, 1 fully hovered.
    qreal hoverProgress() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void animateHover(bool hovered);

    SettingsItem m_item;
    bool m_hovered = false;
    qreal m_hover = 0;
    QVariantAnimation *m_animation;
};
