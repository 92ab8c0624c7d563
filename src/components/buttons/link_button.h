#pragma once

#include "components/style/app_style.h"

#include <QAbstractButton>

#include <chrono>

class EntryFade;
class QVariantAnimation;

// A text button with a button style (border line, inner space, tint of hover
// and press) and its own text font and colour.
class LinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    LinkButton(const QString &label, const style::LinkButtonStyle &buttonStyle, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setTextFont(const QFont &font);
    void setTextColour(const QColor &colour);
    void setFadeIn(std::chrono::milliseconds delay);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void animateHover(qreal to);

    style::LinkButtonStyle m_style;
    QColor m_textColour = Qt::white;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
    EntryFade *m_fade = nullptr;
};
