#pragma once

#include <QWidget>

#include <memory>

class IconButton;
class InfoRowCard;
class LanSessionBloc;
class QPushButton;
class Spinner;

// The match page's virtual-LAN row, for one running match with the LAN on: its status, the
// address with a copy button, and the one button that starts or stops the LAN. It keeps no
// state: each change of the LAN holder's state updates it in place.
class LanPanel : public QWidget
{
    Q_OBJECT

public:
    LanPanel(std::shared_ptr<LanSessionBloc> lan, QString matchId, QWidget *parent = nullptr);

    InfoRowCard *card() const { return m_card; }
    QPushButton *toggleButton() const { return m_button; }
    IconButton *copyButton() const { return m_copy; }

    void toggleLan();
    void copyLanIp();

private:
    void refresh();

    std::shared_ptr<LanSessionBloc> m_lan;
    QString m_matchId;
    InfoRowCard *m_card;
    IconButton *m_copy;
    QPushButton *m_button;
    Spinner *m_spinner;
};
