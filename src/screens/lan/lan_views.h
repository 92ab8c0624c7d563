#pragma once

#include "blocs/lan/lan_session_bloc.h"

#include <QRgb>
#include <QString>

class TextCatalog;

// What the LAN panel shows for one state, by the first case that applies.
struct LanPanelView {
    enum class Button { none, start, disconnect };

    QString status;
    QRgb colour = 0;
    bool copy = false; // the copy button, before the main one
    Button button = Button::start;
    bool busy = false; // the button disabled, with a spinner

    bool operator==(const LanPanelView &) const = default;
};

LanPanelView lanPanelView(const LanSessionState &state, const QString &panelMatchId, const TextCatalog &texts);

// What the side bar's LAN indicator shows; nothing unless connected or busy.
struct LanIndicatorView {
    bool visible = false;
    bool busy = false;
    QRgb colour = 0;
    QString tooltip; // the collapsed badge's
    QString address; // empty: no address row
    QString progress; // empty: no progress row
    QString busyText; // beside the spinner while busy
    bool disconnect = false; // the action while connected

    bool operator==(const LanIndicatorView &) const = default;
};

LanIndicatorView lanIndicatorView(const LanSessionState &state, const TextCatalog &texts);
