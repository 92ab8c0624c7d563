/*
 * Turns a LAN session state into plain values for the match panel and the side bar's indicator.
 * Both functions only read their arguments and touch no widget; the caller applies the result. The
 * panel's view depends on which match the session belongs to, while the indicator's does not.
 */
#include "screens/lan/lan_views.h"

#include "i18n/text_catalog.h"
#include "screens/lan/lan_style.h"

LanPanelView lanPanelView(const LanSessionState &state, const QString &panelMatchId, const TextCatalog &texts)
{
    const bool connected = state.status == LanConnectionState::connected;
    const bool busy = isLanBusy(state.status);
    const bool sameMatch = state.matchId && *state.matchId == panelMatchId;
    LanPanelView view;
    view.colour = lanstyle::colour::idle;
    // This case must come first, or a panel would offer another match's address and disconnect
    // button. With a session connected for "m1", the panel of "m2" shows "in use" and no button. A
    // session without a match id counts as another match too.
    if ((connected || busy) && !sameMatch) {
        view.status = texts.lan().status().inUse();
        view.colour = lanstyle::colour::inUse;
        view.button = LanPanelView::Button::none;
    } else if (connected) {
        // The address can be missing while connected; the loading text then takes its place and
        // there is nothing to copy.
        view.status = texts.lan().assignedIp(state.ip.value_or(texts.lan().loading()));
        view.colour = lanstyle::colour::connected;
        view.copy = state.ip.has_value();
        view.button = LanPanelView::Button::disconnect;
    } else if (busy) {
        view.status = state.statusMessage.value_or(texts.lan().status().connecting());
        // The button kind stays at its default, start; this flag is what disables it.
        view.busy = true;
    } else if (state.status == LanConnectionState::error) {
        // The default start button remains, so the user can try again from here.
        view.status = texts.lan().status().error() + QStringLiteral(": ") + state.error.value_or(QString());
    } else {
        view.status = texts.lan().status().disconnected();
    }
    return view;
}

LanIndicatorView lanIndicatorView(const LanSessionState &state, const TextCatalog &texts)
{
    LanIndicatorView view;
    const bool connected = state.status == LanConnectionState::connected;
    view.busy = isLanBusy(state.status);
    view.visible = connected || view.busy;
    // The defaults go back untouched, so all invisible views compare equal.
    if (!view.visible)
        return view;
    view.colour = connected ? lanstyle::colour::connected : lanstyle::colour::busy;
    // Every busy status other than disconnecting reads as connecting.
    const QString busyText = state.status == LanConnectionState::disconnecting ? texts.lan().status().disconnecting()
                                                                               : texts.lan().status().connecting();
    view.tooltip = view.busy ? busyText : texts.lan().virtualLan();
    if (connected && state.ip)
        view.address = *state.ip;
    if (view.busy) {
        view.progress = state.statusMessage.value_or(QString());
        view.busyText = busyText;
    }
    view.disconnect = connected;
    return view;
}
