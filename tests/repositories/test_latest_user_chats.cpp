// The chat list's read through the indexes against the grouped statement it replaced, on many
// small random tables full of ties and of rows of other kinds, and on values the store never
// writes; and the plan it takes, which never walks the table.
#include "database/store_test_util.h"
#include "repositories/latest_user_chats.h"

#include <QRandomGenerator>
#include <QTest>

using namespace storetest;

namespace {

QStringList idsOf(const QList<ChatMessageData> &rows)
{
    QStringList ids;
    for (const ChatMessageData &row : rows)
        ids << row.id;
    return ids;
}

ChatMessageCompanion row(int index, const QString &conversation, int second, ChatMessageType type)
{
    ChatMessageCompanion message = messageCompanion(QStringLiteral("m%1").arg(index), conversation);
    message.date = at("2024-05-01T18:30:00").addSecs(second);
    message.type = type;
    return message;
}

} // namespace

class TestLatestUserChats : public QObject
{
    Q_OBJECT

private slots:
    void indexedReadGivesTheGroupedRows()
    {
        TempStore store;
        // A fixed seed: a failure is found again.
        auto compare = [](StoreSession &s) {
            QRandomGenerator random(20261216);
            const QStringList conversations{"a", "b", "B", "ab", "c"};
            const ChatMessageType types[] = {ChatMessageType::user, ChatMessageType::group, ChatMessageType::match};
            QStringList mismatches;
            for (int table = 0; table < 3000 && mismatches.size() < 5; ++table) {
                s.deleteAll(ChatMessageTable());
                const int count = random.bounded(14);
                for (int i = 0; i < count; ++i) {
                    s.insert(row(table * 100 + i, conversations.at(random.bounded(conversations.size())),
                                 random.bounded(5), types[random.bounded(3)]));
                }
                const QStringList fast = idsOf(latestUserChats(s));
                const QStringList grouped = idsOf(latestUserChatsGrouped(s));
                if (fast != grouped)
                    mismatches << QStringLiteral("table %1: %2 instead of %3")
                                      .arg(table)
                                      .arg(fast.join(u','), grouped.join(u','));
            }
            return mismatches;
        };
        const QStringList mismatches = wait(store.db().write({}, std::move(compare)));
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
    }

    // Values the store never writes, and many dates of other kinds: the same rows as the
    // grouped statement's.
    void oddValuesGiveTheGroupedRows_data()
    {
        QTest::addColumn<int>("otherDates");
        QTest::addColumn<QString>("mend");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a conversation stored as a blob")
            << 0 << QStringLiteral("UPDATE \"chat_message\" SET \"conversation\" = x'62' WHERE \"id\" = 'late'")
            << QStringList{"late", "m2"};
        QTest::newRow("a type stored as text")
            << 0 << QStringLiteral("UPDATE \"chat_message\" SET \"type\" = 'x' WHERE \"id\" = 'late'")
            << QStringList{"m2"};
        QTest::newRow("too many dates of group rows") << 20001 << QString() << QStringList{"late", "m2"};
    }

    void oddValuesGiveTheGroupedRows()
    {
        QFETCH(int, otherDates);
        QFETCH(QString, mend);
        QFETCH(QStringList, expected);
        TempStore store;
        auto fill = [otherDates, mend](StoreSession &s) {
            for (int i = 0; i < otherDates; ++i)
                s.insert(row(1000 + i, QStringLiteral("g"), i, ChatMessageType::group));
            s.insert(row(1, QStringLiteral("a"), 1, ChatMessageType::user));
            s.insert(row(2, QStringLiteral("a"), 3, ChatMessageType::user));
            ChatMessageCompanion late = row(3, QStringLiteral("b"), 9, ChatMessageType::user);
            late.id = QStringLiteral("late");
            s.insert(late);
            if (!mend.isEmpty())
                s.execute(mend);
            return QStringList{idsOf(latestUserChats(s)).join(u','), idsOf(latestUserChatsGrouped(s)).join(u',')};
        };
        const QStringList answers = wait(store.db().write({}, std::move(fill)));
        QCOMPARE(answers.at(0), expected.join(u','));
        QCOMPARE(answers.at(1), expected.join(u','));
    }

    // The read reaches every conversation through an index and never scans the table, so it
    // grows with the conversations: every step of its plan is a search or a walk of the index
    // of the user rows, none a scan of chat_message nor a sort of it.
    void readsThroughTheIndexes()
    {
        TempStore store;
        auto plan = [](StoreSession &s) {
            for (int i = 0; i < 200; ++i) {
                s.insert(row(i, QStringLiteral("c%1").arg(i % 7), i,
                             i % 3 ? ChatMessageType::user : ChatMessageType::match));
            }
            s.execute(QStringLiteral("ANALYZE"));
            QStringList steps;
            const QString sql = QStringLiteral("EXPLAIN QUERY PLAN ") + latestUserChatsSql();
            for (const SqlRow &step : s.select(sql))
                steps << step.value(QStringLiteral("detail")).text();
            return steps;
        };
        const QStringList steps = wait(store.db().write({}, std::move(plan)));
        const QString joined = steps.join(u'\n');
        QVERIFY2(joined.contains(QLatin1String("chat_message_user_conversation_date")), qPrintable(joined));
        for (const QString &step : steps) {
            QVERIFY2(!(step.startsWith(QLatin1String("SCAN chat_message")) && !step.contains(QLatin1String("INDEX"))),
                     qPrintable(joined));
        }
    }
};

QTEST_GUILESS_MAIN(TestLatestUserChats)
#include "test_latest_user_chats.moc"
