#pragma once

#include "screens/layout/side_bar_slot.h"

#include <memory>

class IconButton;
class LanSessionBloc;
class QLabel;
class QPushButton;
class Spinner;
class SpinnerClock;
class QFrame;

// The side bar's LAN indicator: while the LAN of any match is connected or busy, a round
// badge in the collapsed bar, a small card with the address, the progress and Disconnect in
// the expanded one. It keeps no state: each change of the LAN holder's state updates it.
class SidebarLanIndicator : public SideBarSlot
{
    Q_OBJECT

public:
    explicit SidebarLanIndicator(std::shared_ptr<LanSessionBloc> lan, QWidget *parent = nullptr);

    void setExpanded(bool expanded) override;
    QSize sizeHint() const override;

    QLabel *addressLabel() const { return m_address; }
    QLabel *progressLabel() const { return m_progress; }
    QPushButton *disconnectButton() const { return m_disconnect; }
    IconButton *copyButton() const { return m_copy; }

    void copyLanIp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void runClock();

    std::shared_ptr<LanSessionBloc> m_lan;
    QWidget *m_card;
    QLabel *m_title;
    QLabel *m_address;
    IconButton *m_copy;
    QLabel *m_progress;
    QFrame *m_divider;
    Spinner *m_spinner;
    QLabel *m_busyText;
    QPushButton *m_disconnect;
    SpinnerClock *m_clock;
    QRgb m_colour = 0;
    bool m_busy = false;
};
