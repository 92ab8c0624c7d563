#pragma once

#include "components/style/app_icons.h"

#include <QAbstractButton>

class QVariantAnimation;

// A round, icon-only button: the glyph tinted in its colour, a soft circle
// on hover and press, a ring when it has keyboard focus. Give it a tooltip
// and an accessible name (setDescription does both).
class IconButton : public QAbstractButton
{
    Q_OBJECT

public:
    IconButton(AppIcon icon, QWidget *parent = nullptr);

    void setIcon(AppIcon icon);
    AppIcon icon() const { return m_icon; }
    void setColour(const QColor &colour);
    void setIconSize(int size);
    // Tooltip and accessible name.
    void setDescription(const QString &text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AppIcon m_icon;
    QColor m_colour;
    int m_iconSize = 22;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
};
