/*
 * Checks the two displays of the LAN state, the match panel and the side bar indicator, in two
 * layers. Tables first compare what lanPanelView or lanIndicatorView makes of a LanSessionState,
 * then a real widget on a bloc in the same state must show those values. Other tests press the
 * buttons and watch the bloc's state change. The blocs are given a null LAN service, so none has
 * to run. The expected words are English, so the current language has to be English too.
 */
#include "blocs/lan/lan_session_bloc.h"
#include "components/buttons/icon_button.h"
#include "components/layout/info_row_card.h"
#include "i18n/language_settings.h"
#include "screens/lan/lan_panel.h"
#include "screens/lan/lan_style.h"
#include "screens/lan/lan_views.h"
#include "screens/layout/sidebar_lan_indicator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

Q_DECLARE_METATYPE(LanConnectionState)

namespace {

// Null leaves a field at its default, so a row can describe a state with no match, address,
// message or error.
LanSessionState lanState(LanConnectionState status, const char *matchId = "m1", const char *ip = nullptr,
                         const char *message = nullptr, const char *error = nullptr)
{
    LanSessionState state;
    state.status = status;
    if (matchId)
        state.matchId = QString::fromUtf8(matchId);
    if (ip)
        state.ip = QString::fromUtf8(ip);
    if (message)
        state.statusMessage = QString::fromUtf8(message);
    if (error)
        state.error = QString::fromUtf8(error);
    return state;
}

// The bloc starts directly in the given state, without the steps that would lead there. Its
// service factory returns a null pointer, so starting and stopping are tested with no NetBird
// client behind them. A key fetcher is passed only by the test that presses Start.
std::shared_ptr<LanSessionBloc> blocIn(LanSessionState state, LanSessionBloc::KeyFetcher fetch = {})
{
    return std::make_shared<LanSessionBloc>([] { return std::shared_ptr<NetbirdCliService>(); }, std::move(fetch),
                                            std::move(state));
}

// Stands in for a server that answers without a key, which has to end in the error state.
QCoro::Task<std::optional<QString>> noKey(QString)
{
    co_return std::nullopt;
}

const TextCatalog &texts()
{
    return LanguageSettings::instance().currentTexts();
}

} // namespace

using Button = LanPanelView::Button;
// QTest columns and QFETCH need these types known to Qt's meta-type system.
Q_DECLARE_METATYPE(LanSessionState)
Q_DECLARE_METATYPE(LanPanelView)
Q_DECLARE_METATYPE(LanIndicatorView)

// The LAN panel of match "m1" and the side bar's indicator, by the LAN holder's state.
class TestLanPanel : public QObject
{
    Q_OBJECT

private slots:
    // The rows go from the strongest case to the weakest: a session of another match, then
    // connected, busy, error and disconnected. The state of "m2" has an address, for example, but
    // the panel of "m1" reports it as in use and offers no copy.
    void thePanelShowsTheFirstCaseThatApplies_data()
    {
        using S = LanConnectionState;
        using namespace lanstyle::colour;
        QTest::addColumn<LanSessionState>("state");
        QTest::addColumn<LanPanelView>("view");
        // clang-format off
        QTest::newRow("connected elsewhere")   << lanState(S::connected, "m2", "100.64.0.5")
                                               << LanPanelView{"In use by another match", inUse, false, Button::none, false};
        // Busy is false although the session is authenticating: the work belongs to another match,
        // and this panel offers no button for it.
        QTest::newRow("busy elsewhere")        << lanState(S::authenticating, "m2")
                                               << LanPanelView{"In use by another match", inUse, false, Button::none, false};
        QTest::newRow("connected")             << lanState(S::connected, "m1", "100.64.0.5")
                                               << LanPanelView{"Assigned IP: 100.64.0.5", connected, true, Button::disconnect, false};
        // Without an address there is nothing to copy yet, but the LAN can already be
        // disconnected.
        QTest::newRow("connected, no address") << lanState(S::connected, "m1")
                                               << LanPanelView{"Assigned IP: Loading...", connected, false, Button::disconnect, false};
        // While busy, the Start button stays in view but disabled. The session's own message is
        // shown when there is one; the next row has none and falls back to CONNECTING...
        QTest::newRow("busy with a message")   << lanState(S::startingDaemon, "m1", nullptr, "Starting service...")
                                               << LanPanelView{"Starting service...", idle, false, Button::start, true};
        QTest::newRow("initializing")          << lanState(S::initializing, "m1")
                                               << LanPanelView{"CONNECTING...", idle, false, Button::start, true};
        // The failed state names no match, and the panel of "m1" still shows its error.
        QTest::newRow("error")                 << lanState(S::error, nullptr, nullptr, nullptr, "Could not obtain the LAN key from the server.")
                                               << LanPanelView{"ERROR: Could not obtain the LAN key from the server.", idle, false, Button::start, false};
        // An error text left in the state must not surface once the status is no longer error.
        QTest::newRow("disconnected")          << lanState(S::disconnected, nullptr, nullptr, nullptr, "old failure")
                                               << LanPanelView{"DISCONNECTED", idle, false, Button::start, false};
        // clang-format on
    }

    void thePanelShowsTheFirstCaseThatApplies()
    {
        QFETCH(LanSessionState, state);
        QFETCH(LanPanelView, view);
        QCOMPARE(lanPanelView(state, QStringLiteral("m1"), texts()), view);

        // The widgets show it.
        LanPanel panel(blocIn(state), QStringLiteral("m1"));
        // isVisible() is false for a child of a window that is not shown, so the panel is shown
        // before the checks.
        panel.show();
        QCOMPARE(panel.card()->status(), view.status);
        QCOMPARE(panel.card()->title(), QStringLiteral("Virtual LAN"));
        QCOMPARE(panel.card()->iconColour(), view.colour);
        QCOMPARE(panel.copyButton()->isVisible(), view.copy);
        QCOMPARE(panel.toggleButton()->isVisible(), view.button != Button::none);
        // Compared even when the button is hidden: a row with Button::none and busy false expects
        // a hidden but enabled button.
        QCOMPARE(panel.toggleButton()->isEnabled(), !view.busy);
        if (view.button != Button::none)
            QCOMPARE(panel.toggleButton()->accessibleName(),
                     view.button == Button::disconnect ? QStringLiteral("Disconnect") : QStringLiteral("Start LAN"));
    }

    void startFetchesTheKeyAndAFailureShowsWithTheStartButton()
    {
        QStringList asked;
        // The fetcher writes to asked through a reference, so asked is declared first and outlives
        // the bloc.
        auto lan = blocIn(LanSessionState{}, [&asked](QString matchId) {
            asked << matchId;
            return noKey(matchId);
        });
        LanPanel panel(lan, QStringLiteral("m1"));
        panel.show();
        QTest::mouseClick(panel.toggleButton(), Qt::LeftButton);
        QTRY_COMPARE(lan->state().status, LanConnectionState::error);
        // Comparing the whole list shows that one click fetched once, and for this match.
        QCOMPARE(asked, QStringList{QStringLiteral("m1")});
        QCOMPARE(panel.card()->status(), QStringLiteral("ERROR: Could not obtain the LAN key from the server."));
        QVERIFY(panel.toggleButton()->isEnabled());
        QCOMPARE(panel.toggleButton()->text(), QStringLiteral("Start LAN"));
    }

    void disconnectAndCopyActOnThisMatchsLan()
    {
        auto lan = blocIn(lanState(LanConnectionState::connected, "m1", "100.64.0.5"));
        LanPanel panel(lan, QStringLiteral("m1"));
        panel.show();
        QCOMPARE(panel.copyButton()->accessibleName(), QStringLiteral("Copy"));
        QTest::mouseClick(panel.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("100.64.0.5"));
        // Disconnect is triggered from the keyboard here: the button takes the focus and Space
        // presses it.
        panel.toggleButton()->setFocus();
        QTest::keyClick(panel.toggleButton(), Qt::Key_Space);
        // Stopping must clear the match and the address as well as the status, so the whole state
        // is compared with a fresh one.
        QTRY_COMPARE(lan->state(), LanSessionState{});
        QCOMPARE(panel.card()->status(), QStringLiteral("DISCONNECTED"));
    }

    void theIndicatorShowsWhileConnectedOrBusy_data()
    {
        using S = LanConnectionState;
        using namespace lanstyle::colour;
        QTest::addColumn<LanSessionState>("state");
        QTest::addColumn<LanIndicatorView>("view");
        // clang-format off
        QTest::newRow("disconnected")     << lanState(S::disconnected) << LanIndicatorView{};
        // A failure counts as inactive, so the indicator stays hidden although the state still
        // names a match.
        QTest::newRow("error")            << lanState(S::error, "m1", nullptr, nullptr, "x") << LanIndicatorView{};
        QTest::newRow("connected")        << lanState(S::connected, "m1", "100.64.0.5")
                                          << LanIndicatorView{true, false, connected, "Virtual LAN", "100.64.0.5", "", "", true};
        QTest::newRow("connected, no ip") << lanState(S::connected, "m1")
                                          << LanIndicatorView{true, false, connected, "Virtual LAN", "", "", "", true};
        QTest::newRow("authenticating")   << lanState(S::authenticating, "m1", nullptr, "Authenticating...")
                                          << LanIndicatorView{true, true, busy, "CONNECTING...", "", "Authenticating...", "CONNECTING...", false};
        // The state still has its address, but it is no longer offered while the LAN goes down.
        // The message takes the place of the CONNECTING... seen in the row above.
        QTest::newRow("disconnecting")    << lanState(S::disconnecting, "m1", "100.64.0.5", "Disconnecting...")
                                          << LanIndicatorView{true, true, busy, "Disconnecting...", "", "Disconnecting...", "Disconnecting...", false};
        // clang-format on
    }

    void theIndicatorShowsWhileConnectedOrBusy()
    {
        QFETCH(LanSessionState, state);
        QFETCH(LanIndicatorView, view);
        QCOMPARE(lanIndicatorView(state, texts()), view);
        QCOMPARE(state.isLanActive(), view.visible);

        SidebarLanIndicator indicator(blocIn(state));
        indicator.resize(240, 120);
        indicator.setExpanded(true);
        indicator.show();
        QCOMPARE(indicator.addressLabel()->isVisible(), !view.address.isEmpty());
        QCOMPARE(indicator.copyButton()->isVisible(), !view.address.isEmpty());
        QCOMPARE(indicator.progressLabel()->isVisible(), !view.progress.isEmpty());
        QCOMPARE(indicator.disconnectButton()->isVisible(), view.disconnect);
        // The labels were checked expanded; the tooltip is checked collapsed.
        indicator.setExpanded(false);
        QCOMPARE(indicator.toolTip(), view.tooltip);
    }

    void theIndicatorsDisconnectStopsTheLan()
    {
        auto lan = blocIn(lanState(LanConnectionState::connected, "m1", "100.64.0.5"));
        SidebarLanIndicator indicator(lan);
        indicator.setExpanded(true);
        indicator.show();
        // Copy comes before Disconnect, because stopping the LAN clears the address.
        QTest::mouseClick(indicator.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("100.64.0.5"));
        QTest::mouseClick(indicator.disconnectButton(), Qt::LeftButton);
        QTRY_COMPARE(lan->state(), LanSessionState{});
    }
};

QTEST_MAIN(TestLanPanel)
#include "test_lan_panel.moc"
