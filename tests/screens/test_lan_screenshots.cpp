// Renders the LAN panel in each of its cases and the side bar's LAN indicator collapsed and
// expanded, offscreen, into PNG files, and fails when any of them makes Qt warn.
// scripts/screenshots.sh runs it with TERVALIN_SCREENSHOT_DIR set.

#include "blocs/lan/lan_session_bloc.h"
#include "components/style/app_style.h"
#include "screens/lan/lan_panel.h"
#include "screens/layout/sidebar_lan_indicator.h"
#include "support/screenshot_kit.h"

#include <QVBoxLayout>
#include <QtTest>

namespace {

LanSessionState lanState(LanConnectionState status, const char *matchId, const char *ip = nullptr,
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

// The null service and the empty key fetcher are enough here, because the pictures show a fixed
// state and no button is pressed.
std::shared_ptr<LanSessionBloc> blocIn(LanSessionState state)
{
    return std::make_shared<LanSessionBloc>([] { return std::shared_ptr<NetbirdCliService>(); },
                                            LanSessionBloc::KeyFetcher{}, std::move(state));
}

} // namespace

class TestLanScreenshots : public QObject
{
    Q_OBJECT

    QDir m_out;

    // The picture is grabbed before the function returns, since page is destroyed with it. A
    // failing QVERIFY leaves this function only, so the caller's loop goes on to the next picture
    // while the test is still marked as failed.
    void save(QWidget *content, const QSize &size, const QString &name)
    {
        QWidget page;
        screenshotkit::showOnBackdrop(page, content, size);
        // Showing a widget queues layout and paint events, and handling them can queue more, so
        // several passes run before the grab.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        QVERIFY(page.grab().save(m_out.filePath(name + QStringLiteral(".png"))));
    }

private slots:
    void initTestCase()
    {
        // Recording starts before the first widget exists, so a warning raised while one is being
        // built counts too.
        screenshotkit::recordWarnings();
        m_out = screenshotkit::outputDir();
        // mkpath(".") creates the output directory itself with its missing parents, and succeeds
        // when it already exists.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
    }

    void cleanupTestCase()
    {
        // Warnings are judged once for the whole run, so one raised by a picture fails this step
        // and not the case that caused it; the joined list shows what was recorded.
        screenshotkit::stopRecordingWarnings();
        QVERIFY2(screenshotkit::recordedWarnings().isEmpty(), qPrintable(screenshotkit::recordedWarnings().join('\n')));
    }

    void panelInEachCase()
    {
        using S = LanConnectionState;
        // The first item becomes part of the file name, such as lan-panel-in-use.png, so it has to
        // be unique or a later picture would overwrite an earlier one.
        const std::pair<const char *, LanSessionState> cases[] = {
            {"in-use", lanState(S::connected, "m2", "100.64.0.5")},
            {"connected", lanState(S::connected, "m1", "100.64.0.5")},
            {"connected-loading", lanState(S::connected, "m1")},
            {"busy", lanState(S::startingDaemon, "m1", nullptr, "Starting service...")},
            {"error", lanState(S::error, nullptr, nullptr, nullptr, "Could not obtain the LAN key from the server.")},
            {"disconnected", lanState(S::disconnected, nullptr)},
        };
        for (const auto &[name, state] : cases)
            save(new LanPanel(blocIn(state), QStringLiteral("m1")), QSize(900, 64),
                 QStringLiteral("lan-panel-") + QLatin1String(name));
    }

    void indicatorCollapsedAndExpanded()
    {
        using S = LanConnectionState;
        const std::pair<const char *, LanSessionState> cases[] = {
            {"connected", lanState(S::connected, "m1", "100.64.0.5")},
            {"busy", lanState(S::authenticating, "m1", nullptr, "Authenticating...")},
        };
        for (const auto &[name, state] : cases) {
            // Two states in two shapes give four files, for example
            // lan-indicator-collapsed-busy.png. A new indicator is built for each, so no picture
            // depends on the one before it.
            for (const bool expanded : {false, true}) {
                auto *indicator = new SidebarLanIndicator(blocIn(state));
                indicator->setExpanded(expanded);
                save(
                    indicator, expanded ? QSize(250, 160) : QSize(80, 70),
                    QStringLiteral("lan-indicator-%1-%2")
                        .arg(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"), QLatin1String(name)));
            }
        }
    }
};

QTEST_MAIN(TestLanScreenshots)
#include "test_lan_screenshots.moc"
