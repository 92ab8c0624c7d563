#pragma once

#include "screens/new_match/new_match_context.h"
#include "services/rawg_game.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppForm;
class DateField;
class DurationDropdown;
class FormTextInput;
class InviteSearch;
class LanToggle;
class PlainText;
class SubmitButton;

// The last step of a new match: title, date and time, duration, description, invitations and,
// on the platforms that offer it, the virtual LAN, sent as one request. A refusal shows its
// reason and keeps every value; a created match resets the duration, the invitees and the
// match lists and goes to the matches page.
class NewMatchForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTitleMax = 20;
    static constexpr int kDescriptionMax = 100;
    static constexpr int kPickerDays = 120;

    NewMatchForm(NewMatchContext context, RawgGame game, int platform, QWidget *parent = nullptr);

    // The card's width for a window width: 700 above 1200, 0.6 of it above 800, else 500,
    // then kept within 400 .. 900.
    static int cardWidth(int windowWidth);
    // RAWG ids of the platforms whose matches may have a virtual LAN: PC, PS2, PSP, Switch.
    static bool offersLan(int platform);

    bool loading() const { return m_loading; }
    void submit();
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> submitNewMatch();
    void setLoading(bool loading);
    void fitWidth();

    NewMatchContext m_context;
    RawgGame m_game;
    int m_platform;
    AppForm *m_form;
    PlainText *m_heading;
    PlainText *m_subtitle;
    QWidget *m_gameChip;
    FormTextInput *m_title;
    DateField *m_date;
    DurationDropdown *m_duration;
    FormTextInput *m_description;
    InviteSearch *m_invites;
    LanToggle *m_lan = nullptr;
    SubmitButton *m_submit;
    bool m_loading = false;
};
