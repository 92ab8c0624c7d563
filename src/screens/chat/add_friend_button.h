#pragma once

#include <QAbstractButton>

// The chat page's round floating button that leads to the friends page.
class AddFriendButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit AddFriendButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
};
