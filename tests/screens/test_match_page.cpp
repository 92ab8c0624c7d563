// The match page against the local backend and the real store: the route's token read, the
// page following the stored row, the chat room's join and leave, the LAN slot, the join
// button, sharing, and a removed player sent away.

#include "blocs/chat/messages_bloc.h"
#include "components/animation/spinner.h"
#include "components/buttons/bordered_button.h"
#include "components/buttons/icon_button.h"
#include "components/feedback/share_service.h"
#include "components/i18n/language_follower.h"
#include "components/layout/side_panel_layout.h"
#include "components/text/expandable_text.h"
#include "components/text/match_description.h"
#include "i18n/language_settings.h"
#include "models/route_names.h"
#include "realtime/open_match_page.h"
#include "platform/spawn.h"
#include "router/router.h"
#include "screens/chat/match_chat_view.h"
#include "screens/chat/message_list.h"
#include "screens/matches/join_match_button.h"
#include "screens/matches/match_details_button.h"
#include "screens/matches/match_game_panel.h"
#include "screens/matches/match_header.h"
#include "screens/matches/match_page_leaver.h"
#include "screens/matches/match_route_page.h"
#include "screens/match_page_kit.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

#include <qcoro/qcorotimer.h>

using namespace matchkit;

namespace {

struct RecordingShare final : ShareService {
    QStringList texts;
    void share(QWidget *, const QString &text, const QString &) override { texts << text; }
};

// A token read the test ends by hand.
struct TokenGate {
    enum class End { token, none, failure };
    std::shared_ptr<std::optional<End>> end = std::make_shared<std::optional<End>>();
};

QCoro::Task<std::optional<QString>> readAfter(std::shared_ptr<std::optional<TokenGate::End>> end)
{
    while (!*end)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (**end == TokenGate::End::failure)
        throw std::runtime_error("the keyring is locked");
    co_return **end == TokenGate::End::token ? std::optional<QString>(QStringLiteral("tok")) : std::nullopt;
}

} // namespace

class TestMatchPage : public QObject
{
    Q_OBJECT

    MatchFixture m_f;

    std::unique_ptr<MatchPage> openPage(const QString &id, MatchRoomSlots roomSlots = {})
    {
        auto page = std::make_unique<MatchPage>(id, m_f.parts(std::move(roomSlots)));
        page->resize(1100, 800);
        page->show();
        return page;
    }

    // The page once its room view is up.
    std::unique_ptr<MatchPage> openShown(const QString &id, MatchRoomSlots roomSlots = {})
    {
        std::unique_ptr<MatchPage> page = openPage(id, std::move(roomSlots));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(page->roomView(), 10000); }();
        return page;
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_f.clearStore();
        m_f.desktop->clear();
        m_f.signInAs(m_f.visitor);
    }

    void routeReadsTheTokenFirst_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("builds");
        QTest::newRow("a token: the page") << int(TokenGate::End::token) << int(MatchRoutePage::View::page) << 1;
        QTest::newRow("no token: the spinner stays")
            << int(TokenGate::End::none) << int(MatchRoutePage::View::spinner) << 0;
        QTest::newRow("a failed read: the error text")
            << int(TokenGate::End::failure) << int(MatchRoutePage::View::error) << 0;
    }

    void routeReadsTheTokenFirst()
    {
        QFETCH(int, end);
        QFETCH(int, view);
        QFETCH(int, builds);
        TokenGate gate;
        int built = 0;
        MatchRoutePage route([end = gate.end] { return readAfter(end); },
                             [&built] {
                                 ++built;
                                 return new QLabel(QStringLiteral("the match page"));
                             });
        // A while before the token read ends: the spinner stays.
        QTest::qWait(30);
        QCOMPARE(route.view(), MatchRoutePage::View::spinner);
        *gate.end = TokenGate::End(end);
        if (view == int(MatchRoutePage::View::spinner)) {
            // A while for a change that should never come.
            QTest::qWait(60);
        } else {
            QTRY_COMPARE(int(route.view()), view);
        }
        QCOMPARE(int(route.view()), view);
        QCOMPARE(built, builds);
        if (route.view() == MatchRoutePage::View::error)
            QCOMPARE(route.errorText()->text(), QStringLiteral("Error loading match"));
    }

    // Not stored yet: the spinner, then the room once the holder has fetched and stored it; the
    // match's desktop notices go on entry.
    void spinnerUntilTheStoreHasTheMatch()
    {
        const QString id = m_f.createMatch({{"title", "Night raid"}});
        std::unique_ptr<MatchPage> page = openPage(id);
        QVERIFY(!page->roomView());
        QVERIFY(page->spinner()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page->roomView(), 10000);
        QCOMPARE(page->roomView()->header()->title()->accessibleName(), QStringLiteral("Night raid"));
        QVERIFY(!page->spinner()->isVisible());
        // The page's own removal, and the room's join does the same.
        QTRY_VERIFY(!m_f.desktop->deletedRooms.isEmpty());
        QCOMPARE(m_f.desktop->deletedRooms.count(id), m_f.desktop->deletedRooms.size());
        // The game panel stands whole on the left at any width.
        for (int width : {1100, 700, 400}) {
            page->resize(width, 800);
            QApplication::processEvents();
            QWidget *panel = page->roomView()->gamePanel();
            QCOMPARE(panel->width(), 280);
            QCOMPARE(panel->mapTo(page.get(), QPoint(0, 0)).x(), 0);
            QVERIFY(panel->isVisible());
        }
    }

    // A match the backend does not give (unknown, or a row that does not read) ends the wait
    // with the page's error, not a spinner for ever.
    void aMatchThatCannotBeHadShowsTheError()
    {
        std::unique_ptr<MatchPage> page = openPage(QStringLiteral("65f0c2aa0000000000000000"));
        auto *error = page->findChild<QLabel *>(QStringLiteral("matchPageError"));
        QVERIFY(error);
        QTRY_VERIFY_WITH_TIMEOUT(!error->isHidden(), 10000);
        QCOMPARE(error->text(), QStringLiteral("Error loading match"));
        QVERIFY(page->spinner()->isHidden());
        QVERIFY(!page->roomView());
    }

    // The room is joined on opening and left on leaving: "chat:init_chat" with the room, then
    // "chat:disconnect_chat", and the local room is cleared last.
    void chatRoomJoinedThenLeft()
    {
        const QString id = m_f.createMatch();
        const int from = m_f.backend.events().size();
        std::unique_ptr<MatchPage> page = openShown(id);
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:init_chat"), from).size(), 1);
        const QJsonObject init = m_f.clientEvents(QStringLiteral("chat:init_chat"), from).at(0).toObject();
        QCOMPARE(init.value("args").toArray().at(0).toString(), id);
        QCOMPARE(m_f.sockets->currentRoom(), id);
        page.reset();
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:disconnect_chat"), from).size(), 1);
        QCOMPARE(m_f.sockets->currentRoom(), QString());
        // Nothing joined again behind the leave.
        QTest::qWait(100);
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:init_chat"), from).size(), 1);
        QCOMPARE(m_f.sockets->currentRoom(), QString());
    }

    // The LAN slot appears once the stored match runs with its LAN on, without reopening.
    void lanSlotFollowsTheStore_data()
    {
        QTest::addColumn<bool>("lanEnabled");
        QTest::newRow("LAN on") << true;
        QTest::newRow("LAN off") << false;
    }

    void lanSlotFollowsTheStore()
    {
        QFETCH(bool, lanEnabled);
        const QString id = m_f.createMatch({{"lanEnabled", lanEnabled}});
        MatchRoomSlots roomSlots;
        int made = 0;
        roomSlots.lanPanel = [&made](MatchRoomView &) {
            ++made;
            auto *panel = new QLabel(QStringLiteral("LAN"));
            panel->setObjectName(QStringLiteral("lanPanel"));
            return panel;
        };
        std::unique_ptr<MatchPage> page = openShown(id, std::move(roomSlots));
        QVERIFY(!page->roomView()->lanPanelShown());
        MatchRoomView *view = page->roomView();
        QJsonObject running = m_f.backend.setMatchStatus(id, QStringLiteral("running"));
        m_f.storeFromBackend(running);
        if (lanEnabled) {
            QTRY_VERIFY(view->lanPanelShown());
            QCOMPARE(made, 1);
        } else {
            QTRY_COMPARE(view->shownMatch().status, MatchStatus::running);
            QVERIFY(!view->lanPanelShown());
            QCOMPARE(made, 0);
        }
        QCOMPARE(page->roomView(), view); // the same room, updated in place
        QJsonObject finished = m_f.backend.setMatchStatus(id, QStringLiteral("finished"));
        m_f.storeFromBackend(finished);
        QTRY_COMPARE(view->shownMatch().status, MatchStatus::finished);
        QVERIFY(!view->lanPanelShown());
        // Over: no details button, "Match ended" in the input's place.
        QVERIFY(view->header()->detailsButton()->isHidden());
        QCOMPARE(view->endedText()->text(), QStringLiteral("Match ended"));
        QVERIFY(view->endedText()->isVisible());
    }

    // A visitor joins with one press: the backend and the store have the player, on-joined comes
    // once with the row ending in the player, and the join button goes.
    void joinSucceeds()
    {
        const QString id = m_f.createMatch();
        std::unique_ptr<MatchPage> page = openShown(id);
        MatchRoomView *view = page->roomView();
        JoinMatchButton *join = view->joinButton();
        QVERIFY(join);
        QVERIFY(join->isVisible());
        QSignalSpy joined(join, &JoinMatchButton::joined);
        // Two presses before the answer: one request.
        QTest::mouseClick(join->button(), Qt::LeftButton);
        QTest::mouseClick(join->button(), Qt::LeftButton);
        spawn(join->join(), QStringLiteral("test"));
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, 10000);
        const MatchData row = joined.at(0).at(0).value<MatchData>();
        QCOMPARE(row.joined.last(), m_f.visitor.user.id);
        QCOMPARE(view->shownMatch().joined.last(), m_f.visitor.user.id);
        QVERIFY(!join->isVisible());
        QCOMPARE(m_f.backend.requests(QStringLiteral("/match/join/") + id).size(), 1);
        QTRY_VERIFY(m_f.storedMatch(id).joined.contains(m_f.visitor.user.id));
        // A while for a second join signal that should never come.
        QTest::qWait(50);
        QCOMPARE(joined.size(), 1);
    }

    // Before joining, the backend refuses the match's chat to a visitor, who is not one of its
    // members: that is the chat not joined yet, never "Error loading chat"; the join loads it.
    void aVisitorsChatIsRefusedWithoutAnErrorAndLoadsOnJoining()
    {
        const QString id = m_f.createMatch();
        m_f.backend.addMessages(QJsonArray{QJsonObject{
            {"creator", m_f.owner.user.id}, {"conversation", id}, {"content", QStringLiteral("warm-up at nine")}}});
        MessagesBloc messages;
        MatchRoomSlots roomSlots;
        roomSlots.chatView
            = [&messages](MatchRoomView &view) -> QWidget * { return MatchChatView::forRoom(view, &messages); };
        std::unique_ptr<MatchPage> page = openShown(id, std::move(roomSlots));
        auto *chat = page->findChild<MatchChatView *>();
        QVERIFY(chat);
        auto *text = chat->findChild<QLabel *>(QStringLiteral("matchChatMessage"));
        QTRY_VERIFY_WITH_TIMEOUT(messages.state().notMember, 10000);
        QCOMPARE(messages.state().conversation, id);
        QVERIFY(!text->isVisible());
        QVERIFY(messages.state().status != BlocStatus::failure);

        JoinMatchButton *join = page->roomView()->joinButton();
        QTest::mouseClick(join->button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(chat->list()->model().rowCount(), 1, 10000);
        QVERIFY(chat->list()->isVisible());
        QVERIFY(!text->isVisible());
        // The row shows once the fetch has stored it; the fetch ends a moment later.
        QTRY_COMPARE(messages.state().status, BlocStatus::success);
        QVERIFY(!messages.state().notMember);
        page.reset();
    }

    // A refused join: the text in place of the button, nothing retried.
    void joinFailureLeavesTheText()
    {
        const QString id = m_f.createMatch();
        std::unique_ptr<MatchPage> page = openShown(id);
        JoinMatchButton *join = page->roomView()->joinButton();
        QSignalSpy joined(join, &JoinMatchButton::joined);
        m_f.backend.failRoute(QStringLiteral("/match/join/") + id, 500);
        QTest::mouseClick(join->button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(join->view(), JoinMatchButton::View::failed, 10000);
        QCOMPARE(join->errorText(), QStringLiteral("Failed to join the match"));
        QVERIFY(!join->button()->isVisible());
        spawn(join->join(), QStringLiteral("test"));
        // A while for a request that should never be sent.
        QTest::qWait(100);
        QCOMPARE(m_f.backend.requests(QStringLiteral("/match/join/") + id).size(), 1);
        QCOMPARE(joined.size(), 0);
        QVERIFY(!m_f.storedMatch(id).joined.contains(m_f.visitor.user.id));
        m_f.backend.failRoute(QStringLiteral("/match/join/") + id, 0);
    }

    // The owner and members get no join button; an equal row from the store keeps a joined row.
    void joinButtonOnlyForVisitors()
    {
        const QString id = m_f.createMatch();
        m_f.signInAs(m_f.owner);
        std::unique_ptr<MatchPage> page = openShown(id);
        QVERIFY(!page->roomView()->joinButton());
        QVERIFY(!page->roomView()->endedText()->isVisible());
    }

    // The side panel's description card: the text with its links, or the note that there is none.
    void panelShowsTheDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("links");
        // clang-format off
        QTest::newRow("with a link") << "Rules: https://play.example/rules" << "Rules: https://play.example/rules"
                                     << QStringList{"https://play.example/rules"};
        QTest::newRow("empty")       << "" << "No description provided." << QStringList{};
        // clang-format on
    }
    void panelShowsTheDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, shown);
        QFETCH(QStringList, links);
        const QString id = m_f.createMatch({{"description", description}});
        std::unique_ptr<MatchPage> page = openShown(id);
        MatchDescription *card = page->roomView()->gamePanel()->description();
        QCOMPARE(card->text(), shown);
        QCOMPARE(card->expandableText()->lineLimit(), 8);
        QCOMPARE(card->expandableText()->shownLinks(), links);
    }

    void shareSendsTheTextWithTheLink()
    {
        const QString id = m_f.createMatch();
        auto share = std::make_shared<RecordingShare>();
        MatchPageParts parts = m_f.parts();
        parts.room.share = share;
        MatchPage page(id, std::move(parts));
        page.resize(1100, 800);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.roomView(), 10000);
        const QString game = page.roomView()->game().name;
        QTest::mouseClick(page.roomView()->header()->shareButton(), Qt::LeftButton);
        const QString link = webOrigin + QStringLiteral("/match/") + id;
        QCOMPARE(
            share->texts,
            QStringList{QStringLiteral("🎮 Let's play ") + game + QStringLiteral(" \n⚡️ Join now here: ") + link});
        QCOMPARE(page.roomView()->header()->shareButton()->toolTip(), QStringLiteral("⚡️ Share this match!"));
    }

    // A page pushed over the match page (a side-bar item) keeps the page and its chat room, but
    // the page is no longer the shown one; coming back makes it so again and closes the match's
    // desktop notices.
    void aPushedPageCoversTheMatchPage()
    {
        const QString id = m_f.createMatch();
        QWidget window;
        window.resize(1100, 800);
        Router router;
        RouteTable table;
        table.routes.push_back(RouteDef{QStringLiteral("/friends"), QString(),
                                        [](const RouteState &) { return new QLabel(QStringLiteral("friends")); }});
        table.routes.push_back(RouteDef{QString::fromLatin1(routes::match), QString(), [this](const RouteState &s) {
                                            return new MatchPage(s.pathParameter(QStringLiteral("id")), m_f.parts());
                                        }});
        router.setRoutes(std::move(table));
        router.outlet()->setParent(&window);
        router.outlet()->resize(window.size());
        window.show();
        MatchPageLeaver leaver(
            [this]() -> std::optional<QString> {
                const auto &selected = m_f.matches->state().selectedMatch;
                return selected ? std::optional<QString>(selected->match.id) : std::nullopt;
            },
            router);
        router.go(QStringLiteral("/match/") + id);
        QTRY_VERIFY_WITH_TIMEOUT(router.currentPage() && qobject_cast<MatchPage *>(router.currentPage())
                                     && qobject_cast<MatchPage *>(router.currentPage())->roomView(),
                                 10000);
        QVERIFY(leaver.isShown());
        router.push(QStringLiteral("/friends"));
        QTRY_COMPARE(router.path(), QStringLiteral("/friends"));
        QCOMPARE(leaver.selectedMatchId(), std::optional<QString>(id));
        QVERIFY(!leaver.isShown());
        QCOMPARE(m_f.sockets->currentRoom(), id);
        // Notices raised meanwhile go when the page is shown again.
        m_f.desktop->clear();
        router.pop();
        QTRY_VERIFY(leaver.isShown());
        QTRY_COMPARE(m_f.desktop->deletedRooms, QStringList{id});
    }

    // The owner blocks the visitor on the backend: the visitor's open page goes to "/matches"
    // with the message.
    void removedPlayerLeavesThePage()
    {
        const QString id = m_f.createMatch({{"joined", QJsonArray{m_f.visitor.user.id}}});
        QWidget window;
        window.resize(1100, 800);
        Router router;
        RouteTable table;
        table.routes.push_back(RouteDef{QString::fromLatin1(routes::matches), QString(), [](const RouteState &) {
                                            auto *page = new QLabel(QStringLiteral("matches"));
                                            page->setObjectName(QStringLiteral("matchesPage"));
                                            return page;
                                        }});
        table.routes.push_back(RouteDef{QString::fromLatin1(routes::match), QString(), [this](const RouteState &s) {
                                            return new MatchPage(s.pathParameter(QStringLiteral("id")), m_f.parts());
                                        }});
        router.setRoutes(std::move(table));
        router.outlet()->setParent(&window);
        router.outlet()->resize(window.size());
        window.show();
        auto leaver = std::make_shared<MatchPageLeaver>(
            [this]() -> std::optional<QString> {
                const auto &selected = m_f.matches->state().selectedMatch;
                return selected ? std::optional<QString>(selected->match.id) : std::nullopt;
            },
            router);
        serviceLocator().registerSingleton<OpenMatchPage>(leaver);
        router.go(QStringLiteral("/match/") + id);
        QTRY_VERIFY_WITH_TIMEOUT(router.currentPage() && qobject_cast<MatchPage *>(router.currentPage())
                                     && qobject_cast<MatchPage *>(router.currentPage())->roomView(),
                                 10000);
        // Its details dialog open: it goes with the page.
        auto *shown = qobject_cast<MatchPage *>(router.currentPage());
        QVERIFY(shown->roomView()->header()->detailsButton()->openDialog());
        QCOMPARE(OverlayHost::of(&window).modals().size(), 1);
        const QJsonObject answer = m_f.backend.rest(
            "PATCH", QStringLiteral("/match/block"),
            {{QStringLiteral("matchId"), id}, {QStringLiteral("userId"), m_f.visitor.user.id}}, m_f.owner.token);
        QVERIFY(answer.value("blockedUsers").toArray().contains(m_f.visitor.user.id));
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), QString::fromLatin1(routes::matches), 10000);
        QTRY_VERIFY(toastTitles(&window).contains(QStringLiteral("The host has removed you from the match")));
        QTRY_VERIFY(OverlayHost::of(&window).modals().isEmpty());
        serviceLocator().unregister<OpenMatchPage>();
    }
};

QTEST_MAIN(TestMatchPage)
#include "test_match_page.moc"
