#pragma once

#include <QAbstractButton>

// "Create Match!": a bolt and the label in a light-blue outline; the caller says where it goes.
// scale draws it larger (the home page's empty state on wide windows).
class NewMatchButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit NewMatchButton(QWidget *parent = nullptr);

    void setScale(qreal scale);
    void retranslate();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;

    qreal m_scale = 1;
};
