#pragma once

#include "screens/layout/side_bar_slot.h"

#include <memory>

class IconButton;
class LiveKitBloc;
class QAbstractButton;
class QLabel;
class Router;

// The side bar's room controls while a room is held: a round item when the bar is collapsed,
// a card with the room's title, microphone, camera and leave when it is expanded. Both open
// the room page again ("/room?fast=true"). Leaving here asks nothing and keeps the page shown.
// Every refresh reads the local participant; a switch's failure is logged and reported.
class SidebarRoomControls : public SideBarSlot
{
    Q_OBJECT

public:
    SidebarRoomControls(std::shared_ptr<LiveKitBloc> liveKit, Router *router, QWidget *parent = nullptr);

    void setExpanded(bool expanded) override;
    QSize sizeHint() const override;

    QAbstractButton *roundItem() const { return m_round; }
    QAbstractButton *openRow() const { return m_openRow; }
    IconButton *microphoneButton() const { return m_microphone; }
    IconButton *cameraButton() const { return m_camera; }
    IconButton *leaveButton() const { return m_leave; }
    bool microphoneOn() const { return m_microphoneOn; }
    bool cameraOn() const { return m_cameraOn; }

    void openRoom();
    void toggleMicrophone();
    void toggleCamera();
    void leave();

signals:
    // A switch's answer came (tests wait on it).
    void switchFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    std::shared_ptr<LiveKitBloc> m_liveKit;
    Router *m_router;
    QAbstractButton *m_round;
    QWidget *m_card;
    QAbstractButton *m_openRow;
    QLabel *m_title;
    IconButton *m_microphone;
    IconButton *m_camera;
    IconButton *m_leave;
    bool m_hasLocal = false;
    bool m_microphoneOn = false;
    bool m_cameraOn = false;
};
