#pragma once

#include <QWidget>

// The card that frames the sign-in and sign-up pages in a wide window:
// centred, at most 0.8 of the width (within 900 to 1400) and 0.9 of the
// height (within 650 to 900), its content clipped to rounded corners. When
// not framed (a narrow window) the content fills the area and no card shows.
class AuthCard : public QWidget
{
    Q_OBJECT

public:
    explicit AuthCard(QWidget *content, QWidget *parent = nullptr);

    void setFramed(bool framed);
    bool framed() const { return m_framed; }
    QRect cardRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_content;
    bool m_framed = true;
};
