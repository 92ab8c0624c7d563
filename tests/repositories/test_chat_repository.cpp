/*
 * Checks how ChatRepository stores, confirms, pages, catches up and watches chat messages, running
 * it against a real local store and a scripted server. One fixture, with its store, server and
 * key-value storage, is shared by the whole run, so init() resets it and empties the tables before
 * each test and each data row. A test scripts the server's answers first, then calls the
 * repository through await(), and last compares the rows stored, the requests recorded and the
 * log. Work that goes on after the awaited call has returned is checked with the QTRY macros, and
 * work that must not happen is given a short wait before the check.
 */
#include "database/app_database_managers.h"
#include "repositories/chat_repository.h"
#include "repositories/repo_test_kit.h"
#include "repositories/repository_error.h"

#include <QUrlQuery>

#include <atomic>
#include <memory>

using repotest::Fixture;

class TestChatRepository : public QObject
{
    Q_OBJECT

private:
    // Built once with the test object and started in initTestCase(). Whatever a test leaves in it
    // must be undone by init(), or the next test sees it.
    Fixture f;
    // The origin of the message dates here. It is a whole second in UTC, so a date that is stored
    // to the second and read back compares equal to the one put in.
    const QDateTime base = QDateTime(QDate(2024, 5, 1), QTime(18, 0), Qt::UTC);

    // Empties the four tables in one write job. The conversation rows have to go too: they
    // remember that a chat's history has ended, and a leftover one would keep a later paging test
    // from asking the backend.
    void wipe()
    {
        auto job = [](StoreSession &s) {
            s.deleteAll(ChatMessageTable());
            s.deleteAll(UserTable());
            s.deleteAll(ConversationTable());
            s.deleteAll(FriendshipTable());
        };
        f.await(f.db().write({}, std::move(job)));
    }

    // A message companion ready to be saved. Its creator is u1, whose fresh row init() stores, so
    // saving it needs no user request. By default it is a confirmed user message; pending makes it
    // look typed here and not yet acknowledged.
    ChatMessageCompanion message(const QString &id, const QString &conversation, const QDateTime &date,
                                 bool pending = false, ChatMessageType type = ChatMessageType::user)
    {
        ChatMessageCompanion m = storetest::messageCompanion(id, conversation);
        m.creator = QStringLiteral("u1");
        m.date = date;
        m.type = type;
        m.sendState = pending ? SendState::pending : SendState::confirmed;
        return m;
    }

    // Reads the whole table with the oldest date first. Rows of one date come in no fixed order,
    // so a test that looks at positions has to give its rows different dates.
    QList<ChatMessageData> allMessages()
    {
        auto job
            = [](StoreSession &s) { return s.selectRows(ChatMessageTable(), QStringLiteral("ORDER BY \"date\"")); };
        return f.await(f.db().read(std::move(job)));
    }

    void storeFreshUser(const QString &id) { f.await(f.db().insertOrUpdate(repotest::storedUser(id, f.now))); }

    // A friendship row fresh enough not to be fetched again.
    void storeFriendship(const QString &id, const QString &user)
    {
        FriendshipCompanion friendship;
        friendship.id = id;
        friendship.user = user;
        friendship.status = FriendshipStatus::alive;
        friendship.createdAt = base;
        friendship.lastUpdated = f.now;
        f.await(f.db().insertOrUpdate(friendship));
    }

    // "id conversation seconds type", stored in this order (type: user, group or match).
    QList<ChatMessageCompanion> rowsOf(const QStringList &lines)
    {
        QList<ChatMessageCompanion> rows;
        for (const QString &line : lines) {
            // The line "o f2 5 user" gives id o in conversation f2, five seconds after base.
            // Exactly one space must stand between the parts, and all four must be there, since
            // at() does not accept an index past the end.
            const QStringList part = line.split(QLatin1Char(' '));
            // A word other than group or match falls through to user, so a misspelt type would
            // quietly become a user message.
            const ChatMessageType type = part.at(3) == QStringLiteral("group") ? ChatMessageType::group
                : part.at(3) == QStringLiteral("match")                        ? ChatMessageType::match
                                                                               : ChatMessageType::user;
            rows << message(part.at(0), part.at(1), base.addSecs(part.at(2).toInt()), false, type);
        }
        return rows;
    }

    // count messages of u1 in f1 from the backend: prefix1, prefix2, ..., the first at base plus
    // firstSecond seconds and each step seconds after the one before.
    QJsonArray backendPage(const QString &prefix, int count, int firstSecond, int step = 1) const
    {
        // backendPage("b", 50, 51) gives b1 at base plus 51 seconds up to b50 at base plus 100. A
        // step of 0 puts the whole page on one date.
        QJsonArray page;
        for (int i = 0; i < count; ++i)
            page.append(repotest::messageJson(prefix + QString::number(i + 1), QStringLiteral("f1"),
                                              QStringLiteral("u1"), base.addSecs(firstSecond + i * step)));
        return page;
    }

    // Keeps the order of the list, so comparing the ids checks both which chats are there and how
    // they are sorted.
    static QStringList idsOf(const QList<LocalChatSummary> &chats)
    {
        QStringList ids;
        for (const LocalChatSummary &chat : chats)
            ids << chat.message.id;
        return ids;
    }

private slots:
    // When this check fails, Qt Test runs none of the tests, so they can rely on a started
    // fixture.
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        // Qt Test calls init() before every test function and every data row. The user is stored
        // last because wipe() empties the user table as well.
        f.reset();
        wipe();
        storeFreshUser(QStringLiteral("u1"));
    }

    // A message typed before a restart must still be waiting to be sent afterwards, and the
    // server's confirmation must turn that same row into the confirmed one instead of adding a
    // second.
    void pendingMessageSurvivesRestartAndIsConfirmedInPlace()
    {
        {
            // The inner block destroys the first repository before the store is closed, so the
            // second one can know the message only from what was stored.
            ChatRepository chat(f.db(), f.environment());
            f.await(chat.saveMessage(message(QStringLiteral("tmp-1"), QStringLiteral("f1"), base, true)));
        }
        f.store.close();
        ChatRepository chat(f.db(), f.environment());
        QList<ChatMessageData> pending = f.await(chat.getPendingMessages());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().id, QStringLiteral("tmp-1"));
        // Three seconds after the local date, so the check below can tell whether the server's
        // date replaced it.
        const QDateTime serverDate = base.addSecs(3);
        QCOMPARE(f.await(chat.confirmSentMessage(QStringLiteral("tmp-1"), QStringLiteral("srv-1"), serverDate)),
                 qint64(1));
        // Confirming swaps the id and the date and keeps the rest: the content is still the one
        // saved under tmp-1, and the old id lives on as clientId.
        const QList<ChatMessageData> rows = allMessages();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, QStringLiteral("srv-1"));
        QCOMPARE(rows.first().clientId, QStringLiteral("tmp-1"));
        QCOMPARE(rows.first().date, serverDate);
        QCOMPARE(rows.first().sendState, SendState::confirmed);
        QCOMPARE(rows.first().content, QStringLiteral("hello tmp-1"));
        QVERIFY(f.await(chat.getPendingMessages()).isEmpty());
        // Again with the same ids: the server row is there, the temporary one gone.
        kit::LogCapture log;
        // The result is 1 while there is a temporary row to confirm or to drop, and 0 once it is
        // gone. A repeated confirmation therefore changes nothing and leaves the one row in place.
        QCOMPARE(f.await(chat.confirmSentMessage(QStringLiteral("tmp-1"), QStringLiteral("srv-1"), serverDate)),
                 qint64(0));
        QVERIFY(log.contains(QStringLiteral("already exists, deleting temporary tmp-1")));
        QCOMPARE(allMessages().size(), 1);
    }

    // The server's copy can be stored before the confirmation of the send is handled. Renaming the
    // temporary row would then collide with the id srv-1, so the temporary row is dropped and the
    // stored one kept.
    void confirmDropsTemporaryWhenServerRowIsStored()
    {
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.saveMessage(message(QStringLiteral("srv-1"), QStringLiteral("f1"), base)));
        f.await(chat.saveMessage(message(QStringLiteral("tmp-1"), QStringLiteral("f1"), base.addSecs(9), true)));
        // Three dates are in play: base on the stored server row, base plus 9 on the temporary row
        // and base plus 60 in the confirmation. The stored server row keeps its own.
        QCOMPARE(f.await(chat.confirmSentMessage(QStringLiteral("tmp-1"), QStringLiteral("srv-1"), base.addSecs(60))),
                 qint64(1));
        const QList<ChatMessageData> rows = allMessages();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().date, base);
        // The bubble the user saw keeps its key: the server's row takes the client's id.
        QCOMPARE(rows.first().clientId, QStringLiteral("tmp-1"));
    }

    // Each answer of the server moves the send state only the way it can go: the
    // acknowledgement from pending to sent, a refusal from pending or sent to failed with its
    // reason, never back from confirmed; only a refused row can be removed, and only
    // pending and sent rows go out again.
    void sendStateMovesOnlyForward_data()
    {
        // The states travel as int, so that the end state can also be -1, which means that the row
        // is gone.
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("to");
        // Whether getPendingMessages() still lists the row afterwards. That is so for pending and
        // for sent rows, because a sent one has not been confirmed yet.
        QTest::addColumn<bool>("resent");
        // The local f is a number that hides the fixture of the same name, so the fixture cannot
        // be reached by that name inside this function.
        const auto p = int(SendState::pending), s = int(SendState::sent), c = int(SendState::confirmed),
                   f = int(SendState::failed);
        // clang-format off
        QTest::newRow("pending, acknowledged")    << p << "ack"     << s << true;
        QTest::newRow("sent, acknowledged again") << s << "ack"     << s << true;
        QTest::newRow("confirmed, late ack")      << c << "ack"     << c << false;
        QTest::newRow("pending, refused")         << p << "refuse"  << f << false;
        QTest::newRow("sent, refused")            << s << "refuse"  << f << false;
        QTest::newRow("confirmed, refused copy")  << c << "refuse"  << c << false;
        QTest::newRow("failed, removed")          << f << "remove"  << -1 << false;
        QTest::newRow("pending, not removable")   << p << "remove"  << p << true;
        QTest::newRow("confirmed, not removable") << c << "remove"  << c << false;
        // clang-format on
    }

    void sendStateMovesOnlyForward()
    {
        QFETCH(int, from);
        QFETCH(QString, answer);
        QFETCH(int, to);
        QFETCH(bool, resent);
        ChatRepository chat(f.db(), f.environment());
        ChatMessageCompanion row = message(QStringLiteral("c-1"), QStringLiteral("f1"), base);
        // The row is saved straight into its starting state, so each case tests one step and does
        // not depend on the steps that would lead there.
        row.sendState = SendState(from);
        // A failed row carries a reason, as it would after a real refusal.
        if (SendState(from) == SendState::failed)
            row.sendError = std::optional<QString>(QStringLiteral("EARLIER"));
        f.await(chat.saveMessage(row));
        if (answer == QLatin1String("ack"))
            f.await(chat.markMessageSent(QStringLiteral("c-1")));
        else if (answer == QLatin1String("refuse"))
            f.await(chat.markMessageFailed(QStringLiteral("c-1"), QStringLiteral("MESSAGE_TOO_LONG")));
        else
            f.await(chat.removeFailedMessage(QStringLiteral("c-1")));
        const QList<ChatMessageData> rows = allMessages();
        // A negative end state stands for a removed row, so there is no state left to compare.
        if (to < 0) {
            QVERIFY(rows.isEmpty());
        } else {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(int(rows.first().sendState), to);
            // The reason is compared just where this call made the row fail. A confirmed row that
            // gets a refusal stays confirmed, and its reason is not looked at.
            const bool refusedNow = answer == QLatin1String("refuse") && SendState(to) == SendState::failed;
            if (refusedNow)
                QCOMPARE(rows.first().sendError, QStringLiteral("MESSAGE_TOO_LONG"));
        }
        // The table holds at most this one row, so the size of the list tells whether it goes out
        // again.
        QCOMPARE(f.await(chat.getPendingMessages()).size(), resent ? 1 : 0);
    }

    // The rowid of the message's own row, whether the save inserts it or updates it, even
    // when the connection's last insert was into another table.
    void saveMessageReturnsTheRowsOwnRowid()
    {
        ChatRepository chat(f.db(), f.environment());
        // Puts another row before m-1, so that m-1 is not the first row of its table. With
        // SQLite's usual numbering from 1, its rowid then differs from that of the first
        // friendship row stored further down.
        f.await(chat.saveMessage(message(QStringLiteral("m-0"), QStringLiteral("f1"), base)));
        const qint64 inserted = f.await(chat.saveMessage(message(QStringLiteral("m-1"), QStringLiteral("f1"), base)));
        // Reads the rowid from the table itself, independently of what saveMessage() reports. It
        // is used after the insert and again after the update.
        auto rowidOf = [](StoreSession &s) {
            return s.select(QStringLiteral("SELECT rowid FROM \"chat_message\" WHERE \"id\" = 'm-1'"))
                .first()
                .values()
                .first()
                .integer();
        };
        QCOMPARE(inserted, f.await(f.db().read(rowidOf)));
        storeFreshUser(QStringLiteral("u-other"));
        // This makes a friendship row the connection's last insert. Updating a row does not change
        // SQLite's last insert rowid, so a save that returned that value for the update below
        // would report the friendship's rowid.
        storeFriendship(QStringLiteral("f-other"), QStringLiteral("u-other"));
        ChatMessageCompanion again = message(QStringLiteral("m-1"), QStringLiteral("f1"), base);
        again.content = QStringLiteral("edited");
        QCOMPARE(f.await(chat.saveMessage(again)), inserted);
        // The row has kept its place as well, so a rowid handed out by the first save is still
        // good after the second.
        QCOMPARE(f.await(f.db().read(rowidOf)), inserted);
    }

    void messageWithoutCreatorIsRefused()
    {
        ChatRepository chat(f.db(), f.environment());
        ChatMessageCompanion m = message(QStringLiteral("x"), QStringLiteral("f1"), base);
        // A default-built Value replaces the u1 that message() has set, which leaves the creator
        // unset. The save must throw and leave no row behind.
        m.creator = Value<QString>();
        QVERIFY_THROWS_EXCEPTION(RepositoryError, f.await(chat.saveMessage(m)));
        QVERIFY(allMessages().isEmpty());
    }

    // The creator's row cannot be had (offline, or the backend fails): the message is kept
    // all the same, so nothing typed or received is lost; the failure is logged.
    void messageIsKeptWhenItsCreatorCannotBeFetched_data()
    {
        // Covers both ways to need a fetch: a row that is there but too old, and no row at all.
        // The second column shows that the outcome is the same for typed and for received
        // messages.
        QTest::addColumn<bool>("staleRow");
        QTest::addColumn<bool>("pending");
        QTest::newRow("typed, creator row over an hour old") << true << true;
        QTest::newRow("received, no creator row") << false << false;
    }

    void messageIsKeptWhenItsCreatorCannotBeFetched()
    {
        QFETCH(bool, staleRow);
        QFETCH(bool, pending);
        ChatRepository chat(f.db(), f.environment());
        // 7200 seconds put the row two hours before the fixture's present, past the hour after
        // which the creator is asked for again.
        if (staleRow)
            f.await(f.db().insertOrUpdate(repotest::storedUser(QStringLiteral("u9"), f.now.addSecs(-7200))));
        // The connection is dropped without an answer, so the fetch fails in both cases.
        f.route("GET", QStringLiteral("/user/info/u9"), ScriptedReply::dropped());
        ChatMessageCompanion m = message(QStringLiteral("m-9"), QStringLiteral("f1"), base, pending);
        m.creator = QStringLiteral("u9");
        kit::LogCapture log;
        f.await(chat.saveMessage(m));
        // Shows that a fetch was really tried, so the message was not kept merely because nobody
        // asked. How often it is tried is left open.
        QVERIFY(f.requestsTo(QStringLiteral("/user/info/u9")) >= 1);
        const QList<ChatMessageData> rows = allMessages();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, QStringLiteral("m-9"));
        // The failed fetch leaves the send state as it was given: a typed message still waits to
        // be sent, a received one stays confirmed.
        QCOMPARE(rows.first().sendState, pending ? SendState::pending : SendState::confirmed);
        QVERIFY(log.contains(QStringLiteral("Error in getUserById"), AppLogger::Level::error));
    }

    // The date to catch up from is taken from the newest confirmed row. Starting from the pending
    // row's local time, an hour later, would skip m1 and m2, which were sent one and two minutes
    // after the old message.
    void catchUpStartsAfterNewestConfirmedMessage()
    {
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.saveMessage(message(QStringLiteral("old"), QStringLiteral("f1"), base)));
        // Typed offline much later: its local time is newer than what others sent meanwhile.
        f.await(chat.saveMessage(message(QStringLiteral("tmp"), QStringLiteral("f1"), base.addSecs(3600), true)));
        f.storage->values.insert(QStringLiteral("lastSyncDate"), QStringLiteral("2024-05-01T18:00:00.000Z"));
        // Two messages are less than a full page of 50, so one request completes the catch-up.
        f.route("GET", QStringLiteral("/messages/sync-from"),
                QJsonArray{repotest::messageJson(QStringLiteral("m1"), QStringLiteral("f1"), QStringLiteral("u1"),
                                                 base.addSecs(60)),
                           repotest::messageJson(QStringLiteral("m2"), QStringLiteral("f1"), QStringLiteral("u1"),
                                                 base.addSecs(120))});
        f.await(chat.syncMessagesFromLatest());
        const QUrlQuery query(f.server.lastRequest().query);
        // The query value is decoded fully before it is parsed, because characters of the date may
        // be percent-encoded in the request.
        QCOMPARE(
            QDateTime::fromString(query.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded), Qt::ISODateWithMs),
            base);
        // The old row, the pending one and the two fetched.
        QCOMPARE(allMessages().size(), 4);
        QCOMPARE(f.await(chat.getPendingMessages()).size(), 1);
        // A finished catch-up blanks lastSyncDate. The tests below use this as the sign that it
        // has run to its end.
        QCOMPARE(f.storage->values.value(QStringLiteral("lastSyncDate")), QString());
    }

    // With no stored message there is no date to start from, so no request goes out, and
    // lastSyncDate keeps its value because nothing was caught up.
    void catchUpOnEmptyTableDoesNothing()
    {
        ChatRepository chat(f.db(), f.environment());
        f.storage->values.insert(QStringLiteral("lastSyncDate"), QStringLiteral("x"));
        f.await(chat.syncMessagesFromLatest());
        QCOMPARE(f.server.requests().size(), 0);
        QCOMPARE(f.storage->values.value(QStringLiteral("lastSyncDate")), QStringLiteral("x"));
    }

    // Fifty messages make a full page, which means that more may follow, so the backend is asked
    // again from the newest date received. The empty second answer ends the catch-up.
    void fullCatchUpPageStartsAnotherPass()
    {
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.saveMessage(message(QStringLiteral("old"), QStringLiteral("f1"), base)));
        // The two answers are queued in order, where a route would give the same page to both
        // requests.
        f.server.enqueue(ScriptedReply::json(backendPage(QStringLiteral("m"), 50, 1)));
        f.server.enqueue(ScriptedReply::json(QJsonArray{}));
        f.await(chat.syncMessagesFromLatest());
        // The awaited call does not cover the later pages, so the second request may still be on
        // its way when it returns.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/messages/sync-from")), 2);
        const QUrlQuery second(f.server.lastRequest().query);
        // The page ran from m1 at base plus 1 to m50 at base plus 50, and the second request
        // starts at that last date.
        QCOMPARE(
            QDateTime::fromString(second.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded), Qt::ISODateWithMs),
            base.addSecs(50));
        // The default "unset" tells a missing key from an emptied one: here the key must be there
        // with an empty value.
        QTRY_COMPARE(f.storage->values.value(QStringLiteral("lastSyncDate"), QStringLiteral("unset")), QString());
        QCOMPARE(allMessages().size(), 51);
    }

    // A message no one can read (a date past the year 9999) is dropped alone: its page still
    // counts as full, so the catch-up goes on to the next one instead of ending there.
    void aFullPageWithAnUnreadableMessageStillStartsAnotherPass()
    {
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.saveMessage(message(QStringLiteral("old"), QStringLiteral("f1"), base)));
        // Index 20 is the twenty-first message, m21. It gets a date that cannot be read, while m50
        // at the end of the page still gives the start of the next request.
        QJsonArray page = backendPage(QStringLiteral("m"), 50, 1);
        QJsonObject unreadable = page.at(20).toObject();
        unreadable.insert(QStringLiteral("date"), QStringLiteral("+010000-01-01T00:00:00.000Z"));
        page.replace(20, unreadable);
        f.server.enqueue(ScriptedReply::json(page));
        f.server.enqueue(ScriptedReply::json(backendPage(QStringLiteral("n"), 3, 60)));
        kit::LogCapture log;
        f.await(chat.syncMessagesFromLatest());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/messages/sync-from")), 2);
        // The old row, 49 readable messages of the first page and the 3 of the second. Counting
        // the page by its readable rows would give 49, less than a full page, and n1 to n3 would
        // not be fetched.
        QTRY_COMPARE(allMessages().size(), 1 + 49 + 3);
        QVERIFY(log.contains(QStringLiteral("dropped element 20 of 50")));
    }

    // A history page whose every message is unreadable is not the end of the conversation.
    void anUnreadableHistoryPageIsNoEnd()
    {
        ChatRepository chat(f.db(), f.environment());
        QJsonObject unreadable = repotest::messageJson(QStringLiteral("b0"), QStringLiteral("c1"), QStringLiteral("u1"),
                                                       base, int(ChatMessageType::user));
        unreadable.insert(QStringLiteral("date"), QStringLiteral("+010000-01-01T00:00:00.000Z"));
        // The answer holds one element but yields no message, which must not be taken for the
        // empty answer that marks the end of a history.
        f.route("POST", QStringLiteral("/messages/chat"), QJsonArray{unreadable});
        const QList<ChatMessageData> rows
            = f.await(chat.getMessagesInRoom(QStringLiteral("c1"), std::nullopt, ChatMessageType::user));
        QVERIFY(rows.isEmpty());
        const std::optional<ConversationData> state
            = f.await(chat.conversations().getConversation(QStringLiteral("c1")));
        // Either no conversation row or one without the end mark will do. With the mark set, later
        // calls would no longer ask the backend for older messages.
        QVERIFY(!(state && state->hasReachedEnd));
    }

    // The next page is asked for while a page is stored; when that store fails, the page
    // fetched ahead is never stored, so no gap is left behind the newest stored row (the
    // next catch-up starts from there).
    void aPageThatCannotBeStoredStopsTheCatchUpThere()
    {
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.saveMessage(message(QStringLiteral("old"), QStringLiteral("f1"), base)));
        f.storage->values.insert(QStringLiteral("lastSyncDate"), QStringLiteral("2024-05-01T18:00:00.000Z"));
        // The first page covers base plus 1 to base plus 50. The second one starts later, at base
        // plus 101, and would leave a gap in front of it if it were stored alone.
        f.server.enqueue(ScriptedReply::json(backendPage(QStringLiteral("m"), 50, 1)));
        f.server.enqueue(ScriptedReply::json(backendPage(QStringLiteral("n"), 20, 101)));
        // The trigger makes SQLite refuse the insert of m25, in the middle of the page. The page
        // is stored as a whole or not at all, so m1 to m24 must not remain either.
        auto refuse = [](StoreSession &s) {
            s.execute(QStringLiteral("CREATE TRIGGER \"forced_failure\" BEFORE INSERT ON \"chat_message\" "
                                     "WHEN NEW.\"id\" = 'm25' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        };
        f.await(f.db().write({}, std::move(refuse)));
        bool failed = false;
        // The exception is caught and checked further down, because the trigger has to be dropped
        // first. It belongs to the schema and wipe() deletes only rows, so a trigger left behind
        // would still be there in the tests that follow.
        try {
            f.await(chat.syncMessagesFromLatest());
        } catch (const std::exception &) {
            failed = true;
        }
        auto allow = [](StoreSession &s) { s.execute(QStringLiteral("DROP TRIGGER IF EXISTS \"forced_failure\"")); };
        f.await(f.db().write({}, std::move(allow)));
        QVERIFY(failed);
        // The second page had been asked for before the failure of the first was known, so both
        // requests were made.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/messages/sync-from")), 2);
        // There is no event to wait for when something must not happen, so this gives the second
        // page time to be stored by mistake.
        QTest::qWait(100);
        const QList<ChatMessageData> rows = allMessages();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, QStringLiteral("old"));
        // The catch-up did not finish, so lastSyncDate keeps the value it had before.
        QCOMPARE(f.storage->values.value(QStringLiteral("lastSyncDate")), QStringLiteral("2024-05-01T18:00:00.000Z"));
    }

    // The pages after the first are asked for while earlier ones are stored, and stored
    // together when they come while the store is busy. Whatever is grouped, what ends up stored
    // is the backlog in order up to the first page that cannot be stored, and nothing after it;
    // the catch-up finishes only when every page is in.
    void laterPagesAreStoredInOrderUpToAFailure_data()
    {
        QTest::addColumn<QString>("refusedId");
        QTest::addColumn<int>("lostPage"); // answered with a dropped connection; -1: none
        QTest::addColumn<int>("mostStored"); // besides the row stored before
        // The lower bound allows for grouping: pages stored together also fail together. The first
        // page is stored before the others, so it is there in every case.
        QTest::addColumn<int>("leastStored");
        // clang-format off
        QTest::newRow("every page stored") << QString() << -1 << 210 << 210;
        // With c7 refused, a and b can both be stored, which gives 100. If b was grouped with c it
        // falls with it, and only the 50 of a remain.
        QTest::newRow("third page refused") << QStringLiteral("c7") << -1 << 100 << 50;
        // The refused page is the last, so up to four full pages stay, 200 rows. If b, c and d
        // were all grouped with e, just the first 50 are left.
        QTest::newRow("last, short page refused") << QStringLiteral("e3") << -1 << 200 << 50;
        // What was fetched before a page that cannot be had is still stored.
        QTest::newRow("fourth page lost") << QString() << 3 << 150 << 150;
        // clang-format on
    }

    void laterPagesAreStoredInOrderUpToAFailure()
    {
        QFETCH(QString, refusedId);
        QFETCH(int, lostPage);
        QFETCH(int, mostStored);
        QFETCH(int, leastStored);
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.saveMessage(message(QStringLiteral("old"), QStringLiteral("f1"), base)));
        const QString lastSync = QStringLiteral("2024-05-01T18:00:00.000Z");
        f.storage->values.insert(QStringLiteral("lastSyncDate"), lastSync);
        const QStringList prefixes{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        // Page 0 starts at base plus 1, page 1 at 51, page 2 at 101 and page 3 at 151, so the
        // dates run on without a break and sorting by date gives the order of the backlog.
        for (int page = 0; page < prefixes.size(); ++page)
            f.server.enqueue(page == lostPage ? ScriptedReply::dropped()
                                              : ScriptedReply::json(backendPage(prefixes.at(page), 50, 1 + page * 50)));
        // Ten messages make a short page, which ends a catch-up that gets this far. With a lost
        // page it must not get here, so nothing more is queued.
        if (lostPage < 0)
            f.server.enqueue(ScriptedReply::json(backendPage(QStringLiteral("e"), 10, 201)));
        if (!refusedId.isEmpty()) {
            // The id is captured by value, so the job holds its own copy when the store runs it.
            auto refuse = [refusedId](StoreSession &s) {
                s.execute(QStringLiteral("CREATE TRIGGER \"forced_failure\" BEFORE INSERT ON \"chat_message\" "
                                         "WHEN NEW.\"id\" = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(refusedId));
            };
            f.await(f.db().write({}, std::move(refuse)));
        }
        kit::LogCapture log;
        // This returns without an exception in the failing cases too, because the first page is
        // stored in all of them. A failure of a later page shows in the log instead.
        f.await(chat.syncMessagesFromLatest());
        if (refusedId.isEmpty() && lostPage < 0) {
            // How to tell that the background work is over depends on the case: success blanks
            // lastSyncDate, while a failure writes an error to the log.
            QTRY_COMPARE(f.storage->values.value(QStringLiteral("lastSyncDate"), QStringLiteral("unset")), QString());
        } else {
            QTRY_VERIFY(log.contains(QStringLiteral("Error in syncMessagesFromLatest"), AppLogger::Level::error));
            // After the error is logged, a page that was already fetched gets some time to turn up
            // where it should not.
            QTest::qWait(100);
        }
        // IF EXISTS lets the same statement run in the cases that made no trigger.
        auto allow = [](StoreSession &s) { s.execute(QStringLiteral("DROP TRIGGER IF EXISTS \"forced_failure\"")); };
        f.await(f.db().write({}, std::move(allow)));
        if (!refusedId.isEmpty() || lostPage >= 0)
            QCOMPARE(f.storage->values.value(QStringLiteral("lastSyncDate")), lastSync);
        const QList<ChatMessageData> rows = allMessages();
        // One is taken off for the row stored beforehand. The real count is printed on failure, as
        // the bounds alone would not show it.
        QVERIFY2(rows.size() - 1 >= leastStored && rows.size() - 1 <= mostStored,
                 qPrintable(QString::number(rows.size())));
        // Stored whole pages of the backlog, in order, with nothing after a gap.
        QCOMPARE(rows.first().id, QStringLiteral("old"));
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // The position in the backlog gives the id: n = 57 is page 1, b, and number 8, so b8.
            // For n = 200 the page index 4 lies past the four prefixes, and value() falls back to
            // e, giving e1.
            const qsizetype n = i - 1;
            const QString expected = prefixes.value(n / 50, QStringLiteral("e")) + QString::number(n % 50 + 1);
            QCOMPARE(rows.at(i).id, expected);
        }
        // The count must end on a page boundary: 50, 100, 150, 200, or 210 with the short last
        // page. Any other number would mean that a page was stored in part.
        QVERIFY((rows.size() - 1) % 50 == 0 || rows.size() - 1 == 210);
    }

    // A server that answers a full page with nothing newer than asked for would be asked
    // the same for ever: the catch-up stops there, and stays unfinished.
    void fullPageWithNothingNewerEndsTheCatchUp()
    {
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.saveMessage(message(QStringLiteral("old"), QStringLiteral("f1"), base)));
        f.storage->values.insert(QStringLiteral("lastSyncDate"), QStringLiteral("2024-05-01T18:00:00.000Z"));
        // First second 0 and step 0 put all fifty messages at base, the very date the request
        // starts from. The route gives this same page to any further request as well.
        f.route("GET", QStringLiteral("/messages/sync-from"), backendPage(QStringLiteral("m"), 50, 0, 0));
        kit::LogCapture log;
        f.await(chat.syncMessagesFromLatest());
        // Leaves time for a second request, which would come if a full page alone were reason
        // enough to go on.
        QTest::qWait(200);
        QCOMPARE(f.requestsTo(QStringLiteral("/messages/sync-from")), 1);
        // The page itself is still stored: fifty new rows beside the old one.
        QCOMPARE(allMessages().size(), 51);
        QCOMPARE(f.storage->values.value(QStringLiteral("lastSyncDate")), QStringLiteral("2024-05-01T18:00:00.000Z"));
        QVERIFY(log.contains(QStringLiteral("a full page with nothing newer")));
    }

    void roomPaging_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("backendMessages");
        // The number of requests expected, which shows whether the stored rows were enough or the
        // backend had to be asked.
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("returned");
        // A top-up that brings something does not mark the end, even when the page stays short: 10
        // stored and 5 fetched make 15 of 50, and there may be more. An empty answer does.
        QTest::addColumn<bool>("reachedEnd");
        QTest::newRow("exactly full page") << 50 << int(ChatMessageType::user) << 5 << 0 << 50 << false;
        QTest::newRow("short page topped up") << 10 << int(ChatMessageType::user) << 5 << 1 << 15 << false;
        QTest::newRow("end of history") << 10 << int(ChatMessageType::user) << 0 << 1 << 10 << true;
        QTest::newRow("match chat topped up") << 3 << int(ChatMessageType::match) << 2 << 1 << 5 << false;
        // A group chat has no backend history, so its short page is the end at once, although the
        // scripted answer holds two messages.
        QTest::newRow("group: no backend") << 3 << int(ChatMessageType::group) << 2 << 0 << 3 << true;
    }
    void roomPaging()
    {
        QFETCH(int, stored);
        QFETCH(int, type);
        QFETCH(int, backendMessages);
        QFETCH(int, calls);
        QFETCH(int, returned);
        QFETCH(bool, reachedEnd);
        const auto chatType = ChatMessageType(type);
        ChatRepository chat(f.db(), f.environment());
        QList<ChatMessageCompanion> rows;
        // Ids are padded to two digits, s00, s01 and so on, a minute apart and starting an hour
        // after base. That keeps each stored row newer than b0, which is at base, and the older
        // ones after it.
        for (int i = 0; i < stored; ++i)
            rows << message(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("c1"),
                            base.addSecs(3600 + i * 60), false, chatType);
        f.await(chat.insertMessages(rows));
        QJsonArray answer;
        for (int i = 0; i < backendMessages; ++i)
            answer.append(repotest::messageJson(QStringLiteral("b%1").arg(i), QStringLiteral("c1"),
                                                QStringLiteral("u1"), base.addSecs(-i * 60), type));
        // Both routes get the same answer, since user chats are asked for through one and match
        // chats through the other.
        f.route("POST", QStringLiteral("/messages/chat"), answer);
        f.route("GET", QStringLiteral("/messages/match"), answer);
        const QList<ChatMessageData> page
            = f.await(chat.getMessagesInRoom(QStringLiteral("c1"), std::nullopt, chatType));
        QCOMPARE(int(page.size()), returned);
        QCOMPARE(f.server.requests().size(), calls);
        // Pages come newest first: with 10 rows stored the page starts with s09.
        if (stored > 0)
            QCOMPARE(page.first().id, QStringLiteral("s%1").arg(stored - 1, 2, 10, QLatin1Char('0')));
        // The fetched messages follow directly after the stored ones, so the first of them is at
        // the index equal to the number stored.
        if (returned > stored)
            QCOMPARE(page.at(stored).id, QStringLiteral("b0"));
        const std::optional<ConversationData> state
            = f.await(chat.conversations().getConversation(QStringLiteral("c1")));
        // A conversation without a row counts as one whose end has not been reached.
        QCOMPARE(state && state->hasReachedEnd, reachedEnd);
        if (reachedEnd) {
            // The end is remembered: the next short page asks nothing.
            f.server.clear();
            f.installRouter();
            // s00 is the oldest stored row, so nothing lies before it and the page is as short as
            // it can be. Only the remembered end can keep the backend from being asked.
            f.await(chat.getMessagesInRoom(QStringLiteral("c1"), QStringLiteral("s00"), chatType));
            QCOMPARE(f.server.requests().size(), 0);
        }
    }

    // Sixty rows split into a first page of fifty, s59 down to s10, and a rest of ten, s09 down to
    // s00. A cursor that no stored row has is treated like no cursor, so the caller gets the
    // newest page and not an empty one.
    void cursorPagesBackwardsAndUnknownCursorGivesNewest()
    {
        ChatRepository chat(f.db(), f.environment());
        QList<ChatMessageCompanion> rows;
        for (int i = 0; i < 60; ++i)
            rows << message(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("c1"),
                            base.addSecs(i * 60));
        f.await(chat.insertMessages(rows));
        const QList<ChatMessageData> first
            = f.await(chat.getMessagesInRoom(QStringLiteral("c1"), std::nullopt, ChatMessageType::user));
        QCOMPARE(first.size(), 50);
        // A full page from the store needs no help from the backend.
        QCOMPARE(f.server.requests().size(), 0);
        f.route("POST", QStringLiteral("/messages/chat"), QJsonArray{});
        const QList<ChatMessageData> older
            = f.await(chat.getMessagesInRoom(QStringLiteral("c1"), first.last().id, ChatMessageType::user));
        QCOMPARE(older.size(), 10);
        QCOMPARE(older.first().id, QStringLiteral("s09"));
        // The request carries the cursor the caller gave, s10, and not the oldest row stored, s00.
        QCOMPARE(f.server.lastRequest().json().toObject().value("cursor").toString(), QStringLiteral("s10"));
        const QList<ChatMessageData> unknown
            = f.await(chat.getMessagesInRoom(QStringLiteral("c1"), QStringLiteral("nowhere"), ChatMessageType::user));
        QCOMPARE(unknown.first().id, QStringLiteral("s59"));
    }

    // Dates are kept to the second: the rest of the cursor's second comes on the older page, in
    // the watch's order, or the chat's last rows would never show once the backend has no more.
    void olderPageKeepsTheRestOfTheCursorsSecond()
    {
        ChatRepository chat(f.db(), f.environment());
        const QDateTime second = base.addSecs(3600);
        f.await(chat.insertMessages({message(QStringLiteral("s1"), QStringLiteral("c1"), base),
                                     message(QStringLiteral("s2"), QStringLiteral("c1"), base.addSecs(60)),
                                     message(QStringLiteral("t1"), QStringLiteral("c1"), second),
                                     message(QStringLiteral("t2"), QStringLiteral("c1"), second),
                                     message(QStringLiteral("t3"), QStringLiteral("c1"), second)}));
        f.route("POST", QStringLiteral("/messages/chat"), QJsonArray{});
        QStringList ids;
        // Rows of one date are listed with the last stored first: t3, t2, t1. After the cursor t2
        // comes t1 from the same second, then s2 and s1; t3 belongs to the page before. Asking
        // only for dates earlier than the cursor's would lose t1.
        for (const ChatMessageData &row :
             f.await(chat.getMessagesInRoom(QStringLiteral("c1"), QStringLiteral("t2"), ChatMessageType::user)))
            ids << row.id;
        QCOMPARE(ids, (QStringList{QStringLiteral("t1"), QStringLiteral("s2"), QStringLiteral("s1")}));
    }

    // One row is stored, but the page is short and its top-up fails. The caller gets the exception
    // and not the one row, which could pass for the whole history.
    void backendFailureFailsThePage()
    {
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.insertMessages({message(QStringLiteral("s1"), QStringLiteral("c1"), base)}));
        f.route("POST", QStringLiteral("/messages/chat"), ScriptedReply::dropped());
        QVERIFY_THROWS_EXCEPTION(
            ServiceFailure, f.await(chat.getMessagesInRoom(QStringLiteral("c1"), std::nullopt, ChatMessageType::user)));
        // No conversation row was written, so the failure is not remembered as the end and a later
        // call can ask again.
        QVERIFY(!f.await(chat.conversations().getConversation(QStringLiteral("c1"))));
    }

    void roomStreamDeliversSavedMessages()
    {
        ChatRepository chat(f.db(), f.environment());
        // Declared before the stream, so it is destroyed after it. The callback writes to this
        // list by reference, and the list must outlive the watch.
        QList<QList<ChatMessageWithUser>> seen;
        WatchStream stream = chat.watchRoomMessages(QStringLiteral("c1"), 2,
                                                    {[&seen](QList<ChatMessageWithUser> rows) { seen << rows; }, {}});
        // The watch delivers its first result without any write, here an empty room.
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(seen.last().isEmpty());
        f.await(chat.saveMessage(message(QStringLiteral("a"), QStringLiteral("c1"), base)));
        f.await(chat.saveMessage(message(QStringLiteral("b"), QStringLiteral("c1"), base.addSecs(5))));
        f.await(chat.saveMessage(message(QStringLiteral("c"), QStringLiteral("c1"), base.addSecs(10))));
        f.await(chat.saveMessage(message(QStringLiteral("other"), QStringLiteral("c2"), base.addSecs(20))));
        // The test waits for the content and not for a number of deliveries. With a limit of 2 the
        // room shows c and b, while a has dropped out and the later message belongs to c2.
        QTRY_VERIFY(seen.last().size() == 2 && seen.last().first().message.id == QStringLiteral("c"));
        QCOMPARE(seen.last().at(1).message.id, QStringLiteral("b"));
        QCOMPARE(seen.last().first().user.id, QStringLiteral("u1"));
    }

    // The watch drops a conversation whose friendship cannot be fetched and still shows the
    // others. The one-shot list throws in the same situation, so its caller learns that the list
    // would be incomplete.
    void userChatsLeaveOutWhatCannotBeHad()
    {
        ChatRepository chat(f.db(), f.environment());
        storeFreshUser(QStringLiteral("u2"));
        storeFriendship(QStringLiteral("f1"), QStringLiteral("u2"));
        // f1 has a fresh friendship row and needs no request. The conversation named broken has
        // none, and this dropped connection keeps it from getting one.
        f.route("GET", QStringLiteral("/friendship/get"), ScriptedReply::dropped());
        QList<QList<LocalChatSummary>> seen;
        WatchStream stream = chat.watchUserChats({[&seen](QList<LocalChatSummary> rows) { seen << rows; }, {}});
        QTRY_COMPARE(seen.size(), 1);
        f.await(chat.insertMessages(
            {message(QStringLiteral("a"), QStringLiteral("f1"), base),
             message(QStringLiteral("b"), QStringLiteral("f1"), base.addSecs(30)),
             message(QStringLiteral("x"), QStringLiteral("broken"), base.addSecs(60)),
             message(QStringLiteral("m"), QStringLiteral("match1"), base.addSecs(90), false, ChatMessageType::match)}));
        // The first delivery was empty, so this waits for one that has a chat. match1 holds no
        // user message and is left out for that reason, without any failure.
        QTRY_VERIFY(!seen.last().isEmpty());
        QCOMPARE(seen.last().size(), 1);
        QCOMPARE(seen.last().first().message.id, QStringLiteral("b"));
        QCOMPARE(seen.last().first().user.id, QStringLiteral("u2"));
        // The one-shot list fails as a whole on the same broken conversation.
        QVERIFY_THROWS_EXCEPTION(ServiceError, f.await(chat.getUserChats(false, 0)));
    }

    // The newest row of each conversation with user messages: its latest user date, and of
    // the rows at that date, of any type, the one stored last; newest first, and
    // conversations of one date in the byte order of their ids. The watch and the one-shot
    // list give the same.
    void userChatsShowTheNewestRowOfEachConversation_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty table") << QStringList() << QStringList();
        // In f1 the last stored has the smaller id, in f2 the larger one.
        QTest::newRow("same newest date twice")
            << QStringList{"a f1 0 user", "y f1 10 user", "x f1 10 user", "p f2 10 user", "q f2 10 user", "o f2 5 user"}
            << QStringList{"x", "q"};
        // In f1 the user row u was stored after g and wins; in f2 the match row o was stored after
        // n and wins although it is no user message. In f3 the match row is newer than the latest
        // user date, so it does not count and k stays.
        QTest::newRow("another type at the newest user date")
            << QStringList{"g f1 10 group", "u f1 10 user", "n f2 10 user",
                           "o f2 10 match", "k f3 10 user", "later f3 20 match"}
            << QStringList{"u", "o", "k"};
        // g1 and m1 have no user message and do not appear at all. In f1 the match row at 40 is
        // newer than the user row at 5, yet the chat still shows a.
        QTest::newRow("only group or match rows")
            << QStringList{"grp g1 50 group", "mt m1 60 match", "a f1 5 user", "b f1 40 match"} << QStringList{"a"};
        // f3 comes first with its row at 40. The other two share the date 30, and the capital F
        // sorts before the small f in byte order, so F2 with b precedes f1 with a.
        QTest::newRow("newest first, one date in id byte order")
            << QStringList{"c0 f3 35 user", "a f1 30 user", "b F2 30 user", "c f3 40 user"}
            << QStringList{"c", "b", "a"};
    }

    void userChatsShowTheNewestRowOfEachConversation()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        // Every conversation a case can show gets a fresh friendship with u1, whose user row is
        // fresh too, so the summaries are built without a request. F2 and f2 are two different
        // conversations.
        for (const QString &id :
             {QStringLiteral("f1"), QStringLiteral("F2"), QStringLiteral("f2"), QStringLiteral("f3")})
            storeFriendship(id, QStringLiteral("u1"));
        ChatRepository chat(f.db(), f.environment());
        f.await(chat.insertMessages(rowsOf(stored)));

        QList<QList<LocalChatSummary>> seen;
        WatchStream stream = chat.watchUserChats({[&seen](QList<LocalChatSummary> rows) { seen << rows; }, {}});
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(idsOf(seen.last()), expected);
        // The one-shot call is made without a fetch and must give the same list as the watch for
        // the same rows.
        QCOMPARE(idsOf(f.await(chat.getUserChats(false, 0))), expected);
        QCOMPARE(f.server.requests().size(), 0);
    }

    // Every write to chat_message runs the list again, one that leaves it as it was too.
    void userChatsRunAgainOnEveryMessageChange()
    {
        storeFriendship(QStringLiteral("f1"), QStringLiteral("u1"));
        ChatRepository chat(f.db(), f.environment());
        QList<QList<LocalChatSummary>> seen;
        WatchStream stream = chat.watchUserChats({[&seen](QList<LocalChatSummary> rows) { seen << rows; }, {}});
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(seen.last().isEmpty());

        // A pending message is listed as well, so the user's own text shows before the server has
        // answered.
        f.await(chat.saveMessage(message(QStringLiteral("t1"), QStringLiteral("f1"), base, true)));
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(idsOf(seen.last()), QStringList{"t1"});
        f.await(chat.confirmSentMessage(QStringLiteral("t1"), QStringLiteral("s1"), base.addSecs(2)));
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(idsOf(seen.last()), QStringList{"s1"});
        f.await(chat.updateMessageStatus(QStringLiteral("s1"), ChatMessageStatus::read));
        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(seen.last().first().message.status, ChatMessageStatus::read);
        // A match message in another conversation does not change the list, yet the count goes
        // from 4 to 5, because the run follows from the write and not from its effect.
        f.await(chat.saveMessage(
            message(QStringLiteral("m"), QStringLiteral("m1"), base.addSecs(9), false, ChatMessageType::match)));
        QTRY_COMPARE(seen.size(), 5);
        QCOMPARE(idsOf(seen.last()), QStringList{"s1"});
        f.await(chat.insertMessages({message(QStringLiteral("s2"), QStringLiteral("f1"), base.addSecs(20))}));
        QTRY_COMPARE(seen.size(), 6);
        QCOMPARE(idsOf(seen.last()), QStringList{"s2"});
        // The three rows are s1, m and s2; t1 became s1 when it was confirmed.
        QCOMPARE(f.await(chat.deleteAll()), 3);
        QTRY_COMPARE(seen.size(), 7);
        QVERIFY(seen.last().isEmpty());
    }

    // A stored page (a catch-up page, an older page of a room) wakes each watch over
    // chat_message once, not once for the transaction and again after it.
    void storedPageRunsEachWatchOnce()
    {
        ChatRepository chat(f.db(), f.environment());
        // The counter is atomic because the query may run on another thread than the test that
        // reads it, and shared so that the query keeps it alive for as long as it exists.
        auto runs = std::make_shared<std::atomic_int>(0);
        std::function<int(StoreSession &)> count = [runs](StoreSession &) { return ++*runs; };
        LiveQuery live = f.db().watch<int>({QLatin1String(ChatMessageTable::kName)}, count, [](int) {}, {});
        // The store runs its jobs in order: once a later read is answered, every run that
        // the write before it caused has happened.
        auto settled = [this] {
            // The second read is queued only after the first has been answered, so a run queued
            // while the first was waiting comes before it.
            for (int i = 0; i < 2; ++i)
                f.await(f.db().read([](StoreSession &) { return 0; }));
        };
        settled();
        // Starting the watch runs the query once by itself, so the page below must bring the count
        // to 2, although it stores two messages.
        QCOMPARE(runs->load(), 1);
        f.await(chat.insertMessages({message(QStringLiteral("a"), QStringLiteral("c1"), base),
                                     message(QStringLiteral("b"), QStringLiteral("c1"), base.addSecs(1))}));
        settled();
        QCOMPARE(runs->load(), 2);
    }

    // The repository goes while its user-chats watch is still building a summary (the
    // friendship is on its way from the backend): that work ends quietly, without touching
    // what is gone.
    void repositoryGoesWhileAWatchBuildsASummary()
    {
        storeFreshUser(QStringLiteral("u2"));
        ScriptedReply slow = ScriptedReply::json(
            repotest::friendshipJson(QStringLiteral("f1"), repotest::self, QStringLiteral("u2"), base));
        // Long enough for the block below to end while the answer is still on its way.
        slow.delay = std::chrono::milliseconds(300);
        f.route("GET", QStringLiteral("/friendship/get"), slow);
        {
            ChatRepository chat(f.db(), f.environment());
            QList<QList<LocalChatSummary>> seen;
            WatchStream stream = chat.watchUserChats({[&seen](QList<LocalChatSummary> rows) { seen << rows; }, {}});
            // Lets the first, empty result pass, so that the request awaited below comes from the
            // message stored next.
            QTRY_COMPARE(seen.size(), 1);
            f.await(chat.insertMessages({message(QStringLiteral("a"), QStringLiteral("f1"), base)}));
            // The block may end only once the request is out, or there would be no unfinished work
            // to outlive the repository. Its locals then go in reverse order: the stream, the list
            // and last the repository.
            QTRY_COMPARE(f.requestsTo(QStringLiteral("/friendship/get")), 1);
        }
        // The answer comes after the repository is gone, and the work resumes.
        QTest::qWait(600);
        QCOMPARE(allMessages().size(), 1);
    }

    // A fetch stores the backend's page (messages and their friendships) and still lists
    // every stored chat, newest first, whatever the skip.
    void userChatsFetchAPageAndListEveryStoredChat()
    {
        // One chat is stored beforehand, and the backend's page brings another. The result has to
        // hold both, although the skip of 20 is larger than the number of chats.
        ChatRepository chat(f.db(), f.environment());
        storeFriendship(QStringLiteral("f0"), QStringLiteral("u1"));
        f.await(chat.insertMessages({message(QStringLiteral("old"), QStringLiteral("f0"), base)}));
        storeFreshUser(QStringLiteral("u2"));
        f.route("GET", QStringLiteral("/messages/users"),
                QJsonArray{QJsonObject{{"_id", "f1"},
                                       {"unreadCount", 2},
                                       {"message",
                                        repotest::messageJson(QStringLiteral("s1"), QStringLiteral("f1"),
                                                              QStringLiteral("u2"), base.addSecs(60))}}});
        // The friendship of f1 is not stored, so it has to come with the fetch; the answer names
        // u2 as the other side, whose row is fresh.
        f.route("POST", QStringLiteral("/friendship/friendships-by-ids"),
                QJsonArray{repotest::friendshipJson(QStringLiteral("f1"), repotest::self, QStringLiteral("u2"), base)});

        const QList<LocalChatSummary> chats = f.await(chat.getUserChats(true, 20));
        QCOMPARE(f.requestsTo(QStringLiteral("/messages/users")), 1);
        QCOMPARE(f.requestsTo(QStringLiteral("/friendship/friendships-by-ids")), 1);
        // The requests are told apart by path, so their order does not matter. The recorded paths
        // carry the /api prefix, which the routes above leave out.
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.path == QStringLiteral("/api/messages/users"))
                QCOMPARE(request.query, QStringLiteral("skip=20"));
            else if (request.path == QStringLiteral("/api/friendship/friendships-by-ids"))
                QCOMPARE(request.json(), QJsonValue(QJsonObject{{"ids", QJsonArray{"f1"}}}));
        }
        // The skip is passed on to the backend and does not cut the stored list: s1 at base plus
        // 60 comes first, then the older chat.
        QCOMPARE(chats.size(), 2);
        QCOMPARE(chats.at(0).message.id, QStringLiteral("s1"));
        QCOMPARE(chats.at(0).user.id, QStringLiteral("u2"));
        QCOMPARE(chats.at(0).message.sendState, SendState::confirmed);
        QCOMPARE(chats.at(1).message.id, QStringLiteral("old"));
        QCOMPARE(chats.at(1).user.id, QStringLiteral("u1"));
        QCOMPARE(allMessages().size(), 2);
    }
};

// Runs the tests with a core application and no GUI, which still gives the event loop that waiting
// needs. The class is declared in a source file, so the moc output is included below it.
QTEST_GUILESS_MAIN(TestChatRepository)
#include "test_chat_repository.moc"
