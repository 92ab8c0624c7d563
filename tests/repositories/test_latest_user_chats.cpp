// The chat list's one-pass read against the grouped statement it replaced, on many small
// random tables full of ties, and on tables where the one-pass read must hand over to it.
#include "database/store_functions.h"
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
    void onePassGivesTheGroupedRows()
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

    // Values the store never writes, and more dates of other kinds than the aggregate
    // keeps: the grouped statement answers, with the same rows.
    void handsOverWhenItCannotAnswer_data()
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
        QTest::newRow("too many dates of group rows")
            << storefunctions::kMaxPendingDates + 1 << QString() << QStringList{"late", "m2"};
    }

    void handsOverWhenItCannotAnswer()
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
};

QTEST_GUILESS_MAIN(TestLatestUserChats)
#include "test_latest_user_chats.moc"
