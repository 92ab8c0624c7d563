#pragma once

#include <QDateTime>
#include <QFrame>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

// The pop-up of a date field: a month calendar in the theme's colours and,
// when the time counts too, a time input. Arrows move the day, Enter chooses
// (a click does too when only the day counts), Escape or a click elsewhere
// closes without a choice.
class DatePickerPopup : public QFrame
{
    Q_OBJECT

public:
    explicit DatePickerPopup(QWidget *owner);

    // The first and last moment that may be chosen; an invalid one leaves that end open.
    void setRange(const QDateTime &first, const QDateTime &last);
    void setWithTime(bool withTime);
    // Opens under (or, without room, over) the owner's box with this moment shown.
    void open(const QRect &globalBox, const QDateTime &shown);

    QCalendarWidget *calendar() const { return m_calendar; }
    QTimeEdit *timeEdit() const { return m_time; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Takes the shown day (and time), kept inside the range, and closes.
    void accept();

signals:
    void chosen(const QDateTime &moment);
    // Closed without a choice.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void retranslate();

    QCalendarWidget *m_calendar;
    QTimeEdit *m_time;
    QPushButton *m_cancel;
    QPushButton *m_accept;
    QDateTime m_first;
    QDateTime m_last;
    bool m_withTime = false;
    bool m_chose = false;
};
