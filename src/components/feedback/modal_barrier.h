#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

// A modal layer over the whole window: it dims the page, holds one card in
// its centre and keeps the keyboard focus inside while it is open. A click
// outside the card or Escape dismisses it. Shown through OverlayHost, which
// keeps it as large as the window. Deletes itself once closed.
class ModalBarrier : public QWidget
{
    Q_OBJECT

public:
    enum Result { dismissed = -1, rejected = 0, accepted = 1 };

    explicit ModalBarrier(QWidget *parent = nullptr);
    // One destroyed with its window without an answer counts as dismissed.
    ~ModalBarrier() override;

    // The widget in the centre; the barrier owns it.
    void setCard(QWidget *card);
    QWidget *card() const { return m_card; }
    // Whether a click outside the card dismisses the barrier.
    void setDismissOnOutsideClick(bool dismiss) { m_dismissOnOutsideClick = dismiss; }
    // The card's default button: it has the keyboard when the barrier opens, shows and says
    // it is the default, and Enter presses it wherever the focus is on the card (a focused
    // button presses itself).
    void setDefaultButton(QPushButton *button);
    QPushButton *defaultButton() const { return m_default; }

    // Takes the focus (the default button's, if any) and shows the barrier over its parent.
    void open();
    // Closes with a result; further calls do nothing.
    void done(int result);
    bool isClosing() const { return m_closed; }

signals:
    void finished(int result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeCard();

    QWidget *m_card = nullptr;
    QPointer<QWidget> m_previousFocus;
    QPointer<QPushButton> m_default;
    bool m_dismissOnOutsideClick = true;
    bool m_closed = false;
};
