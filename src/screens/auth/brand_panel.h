#pragma once

#include <QWidget>

class EntryFade;

// The left part of the wide sign-in and sign-up cards: a gradient with the
// gamepad mark in a circle, the brand name and its line. Its left corners are
// rounded to sit flush in the card.
class BrandPanel : public QWidget
{
    Q_OBJECT

public:
    explicit BrandPanel(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EntryFade *m_fade;
};
