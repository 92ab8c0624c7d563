#pragma once

#include "blocs/room/live_kit_bloc.h"
#include "screens/room/room_view_context.h"

#include <QWidget>

class LiveRoomStage;
class QLabel;
class QStackedWidget;
class Spinner;

// The page of "/room" (and "/room?fast=true"): a text or a spinner while there is no room,
// the stage once connected. On entering the error status it asks, once per entry, for the
// room to be left one second later, by a timer the page does not own, and then pops itself if
// it is still the page shown. Leaving the page any other way keeps the room.
class LiveRoomPage : public QWidget
{
    Q_OBJECT

public:
    enum class Body { text, spinner, stage };

    explicit LiveRoomPage(RoomViewContext context, QWidget *parent = nullptr);

    Body body() const;
    QLabel *message() const { return m_message; }
    LiveRoomStage *stage() const { return m_stage; }
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    RoomViewContext m_context;
    QStackedWidget *m_body;
    QLabel *m_message;
    Spinner *m_spinner;
    LiveRoomStage *m_stage = nullptr;
    LiveKitStatus m_shownStatus = LiveKitStatus::initial;
    bool m_first = true;
};
