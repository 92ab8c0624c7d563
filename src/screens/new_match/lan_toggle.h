#pragma once

#include <QAbstractButton>

class PlainText;
class QVariantAnimation;

// The virtual-LAN choice of a new match: the LAN mark, a title over a subtitle and a switch;
// the row lights up in purple while chosen and dims while not, over 250 ms. The whole row is
// the switch (click, Space or Enter).
class LanToggle : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LanToggle(QWidget *parent = nullptr);

    void retranslate();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_level = 0; // 0 off .. 1 on, animated
    QVariantAnimation *m_animation;
    QString m_title;
    QString m_subtitle;
};
