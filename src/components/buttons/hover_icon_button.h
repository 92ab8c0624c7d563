#pragma once

#include "components/style/app_icons.h"

#include <QAbstractButton>

class QVariantAnimation;

// An icon, 48 px, white, with 6 px around it on a black plate at 54 %: the whole button at
// half opacity while the pointer is away and at full opacity while it is over it (or while it
// has keyboard focus), changing over 200 ms. Give it a description (tooltip and name).
class HoverIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kIcon = 48;
    static constexpr int kPadding = 6;

    explicit HoverIconButton(AppIcon icon, QWidget *parent = nullptr);

    void setDescription(const QString &text);
    // 0.5 .. 1 as painted now.
    qreal shownOpacity() const { return m_opacity; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void fadeTo(qreal opacity);

    AppIcon m_icon;
    qreal m_opacity = 0.5;
    QVariantAnimation *m_fade;
};
