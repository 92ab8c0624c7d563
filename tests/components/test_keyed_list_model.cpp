/*
 * Feeds pairs of lists to a keyed model and checks both the outcome and the signals on the way
 * there. The shared helper checkFollows sets the first list, takes persistent indexes and spies,
 * sets the second list, then compares rows, keys and held indexes and counts the signals. The
 * table test adds exact counts per kind of change, the random test runs the helper over a chain of
 * lists, and the others cover changed roles, equal lists and duplicate keys.
 * QAbstractItemModelTester watches the model in most of them.
 */
#include "components/list_fixture.h"
#include "platform/app_log.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace listfixture;

namespace {

// Makes one row per character, so "ab" gives the keys a and b with the texts "text a" and "text b"
// and score 0. Rows with the same key are therefore equal in two such lists, and a mere reorder
// must count no data change.
QList<Row> keyed(const QString &keys)
{
    QList<Row> list;
    for (const QChar key : keys)
        list.append({QString(key), QStringLiteral("text ") + key, 0});
    return list;
}

// Works on its own copy, so the list passed in stays as it was; the position must lie inside the
// list.
QList<Row> withScore(QList<Row> list, int at, int score)
{
    list[at].score = score;
    return list;
}

QList<Row> withText(QList<Row> list, int at, const QString &text)
{
    list[at].text = text;
    return list;
}

// What a change sent, counted by kind.
struct Sent {
    // These count signals, not rows: two neighbouring rows inserted together are one insert.
    int inserts = 0;
    int removes = 0;
    int moves = 0;
    int layouts = 0;
    int changes = 0;
    int resets = 0;
};

} // namespace

// The model turns each new list into row changes a view can follow: every step consistent
// (the model tester checks each), the rows in the end the new list, and each row a view holds
// on to (a persistent index: selection, current row, hover) still on its key.
class TestKeyedListModel : public QObject
{
    Q_OBJECT

private:
    // A failing check returns from this helper alone, so a caller has to ask
    // QTest::currentTestFailed() before going on. The counts are written after the checks, so they
    // stay zero if one fails. The first list needs unique keys, as the result of setting it is not
    // looked at.
    static void checkFollows(Model &model, const QList<Row> &before, const QList<Row> &after, Sent *sent,
                             QList<int> *changedRoles = nullptr)
    {
        // Set before the spies exist, so the signals of this first list are not counted.
        model.setRows(before);
        // Taken before the change, one per old row, so that the model has to carry them over to
        // the new list.
        QList<QPersistentModelIndex> held;
        for (int i = 0; i < model.rowCount(); ++i)
            held.append(QPersistentModelIndex(model.index(i)));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy laidOut(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        QVERIFY(model.setRows(after));

        QCOMPARE(model.rows(), after);
        for (int i = 0; i < model.rowCount(); ++i)
            QCOMPARE(model.index(i).data(KeyedListModelBase::KeyRole).toString(), after[i].id);
        for (int i = 0; i < held.size(); ++i) {
            const QString key = before[i].id;
            // Whether the key survives decides what the held index must be: still valid and on the
            // same key, or invalid if the row is gone, rather than slipped onto a neighbour.
            const bool kept = std::any_of(after.begin(), after.end(), [&key](const Row &r) { return r.id == key; });
            QCOMPARE(held[i].isValid(), kept);
            if (kept)
                QCOMPARE(held[i].data(KeyedListModelBase::KeyRole).toString(), key);
        }
        *sent = {int(inserted.size()), int(removed.size()), int(moved.size()),
                 int(laidOut.size()),  int(changed.size()), int(reset.size())};
        // The third argument of dataChanged is its list of roles. The first signal is the one
        // read, which is enough for a caller that expects a single change.
        if (changedRoles && !changed.isEmpty())
            *changedRoles = changed.first().at(2).value<QList<int>>();
    }

private slots:
    void changesFollowTheKeys_data()
    {
        QTest::addColumn<QList<Row>>("before");
        QTest::addColumn<QList<Row>>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("changes");

        const QList<Row> abcde = keyed(QStringLiteral("abcde"));
        QList<Row> reversed = rows(0, 120);
        std::reverse(reversed.begin(), reversed.end());
        // clang-format off
        QTest::newRow("append at the tail")   << abcde << keyed(QStringLiteral("abcdexy")) << 1 << 0 << 0 << 0;
        QTest::newRow("append at the head")   << abcde << keyed(QStringLiteral("xyabcde")) << 1 << 0 << 0 << 0;
        // One new row at each end makes two separate runs, hence two inserts.
        QTest::newRow("both ends")            << abcde << keyed(QStringLiteral("xabcdey")) << 2 << 0 << 0 << 0;
        QTest::newRow("insert in the middle") << abcde << keyed(QStringLiteral("abxycde")) << 1 << 0 << 0 << 0;
        // The rows b, c and d lie side by side and leave as one run.
        QTest::newRow("remove")               << abcde << keyed(QStringLiteral("ae"))      << 0 << 1 << 0 << 0;
        // The rows a, c and e have kept rows between them, so each leaves on its own.
        QTest::newRow("remove apart")         << abcde << keyed(QStringLiteral("bd"))      << 0 << 3 << 0 << 0;
        // One move of a is enough, because b, c, d and e keep their order; moving those four past
        // a would give the same rows with more signals.
        QTest::newRow("move to the end")      << abcde << keyed(QStringLiteral("bcdea"))   << 0 << 0 << 1 << 0;
        QTest::newRow("move to the head")     << abcde << keyed(QStringLiteral("eabcd"))   << 0 << 0 << 1 << 0;
        // At most three of the five rows, such as a, c and e, are still in order, so two have to
        // move.
        QTest::newRow("swap two")             << abcde << keyed(QStringLiteral("adcbe"))   << 0 << 0 << 2 << 0;
        QTest::newRow("change one field")     << abcde << withScore(abcde, 2, 9)           << 0 << 0 << 0 << 1;
        // No key survives, so the old rows leave in one run and the new ones come in another,
        // without a reset.
        QTest::newRow("replace all")          << abcde << keyed(QStringLiteral("vwxyz"))   << 1 << 1 << 0 << 0;
        QTest::newRow("equal list")           << abcde << keyed(QStringLiteral("abcde"))   << 0 << 0 << 0 << 0;
        QTest::newRow("from empty")           << QList<Row>() << abcde                     << 1 << 0 << 0 << 0;
        QTest::newRow("to empty")             << abcde << QList<Row>()                     << 0 << 1 << 0 << 0;
        // From abcde to xdbye: a and c leave apart (2 removes), d passes b (1 move), x and y
        // arrive apart (2 inserts), and e at position 4 gets score 3 (1 change).
        QTest::newRow("all at once")          << abcde << withScore(keyed(QStringLiteral("xdbye")), 4, 3)
                                                       << 2 << 2 << 1 << 1;
        // More moves than are worth sending one by one: one layout change.
        QTest::newRow("reverse a long list")  << rows(0, 120) << reversed                  << 0 << 0 << 0 << 0;
        // clang-format on
    }

    void changesFollowTheKeys()
    {
        QFETCH(QList<Row>, before);
        QFETCH(QList<Row>, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);
        QFETCH(int, changes);
        Model model;
        // Attached before the first rows are set, so it follows each step of both changes and
        // reports a broken one as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Sent sent;
        checkFollows(model, before, after, &sent);
        // After a failure in the helper the counts are still zero and would only add misleading
        // messages.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sent.inserts, inserts);
        QCOMPARE(sent.removes, removes);
        QCOMPARE(sent.moves, moves);
        QCOMPARE(sent.changes, changes);
        QCOMPARE(sent.resets, 0);
        // The long reverse is the one case that may use a layout change; elsewhere the single
        // steps must be sent.
        QCOMPARE(sent.layouts, QByteArray(QTest::currentDataTag()) == "reverse a long list" ? 1 : 0);
    }

    // A change names the roles that changed, so a view can tell a new text from a new score.
    void aChangeNamesItsRoles_data()
    {
        QTest::addColumn<QList<Row>>("after");
        QTest::addColumn<QList<int>>("roles");
        const QList<Row> abc = keyed(QStringLiteral("abc"));
        // The text is served under two roles, as what is displayed and as what a screen reader
        // says, so a new text must name both.
        const QList<int> text{Qt::DisplayRole, Qt::AccessibleTextRole};
        QTest::newRow("score") << withScore(abc, 1, 4) << QList<int>{kScoreRole};
        QTest::newRow("text") << withText(abc, 1, QStringLiteral("new")) << text;
        QTest::newRow("both") << withScore(withText(abc, 1, QStringLiteral("new")), 1, 4) << (text + QList{kScoreRole});
    }

    void aChangeNamesItsRoles()
    {
        QFETCH(QList<Row>, after);
        QFETCH(QList<int>, roles);
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The base list has to be set before the revision is read, and the lambda keeps the two
        // together so that the value can be const.
        const quint64 revision = [&] {
            model.setRows(keyed(QStringLiteral("abc")));
            return model.revisionAt(1);
        }();
        const quint64 untouched = model.revisionAt(0);
        Sent sent;
        QList<int> changed;
        // The helper sets the same base list once more. That must leave the revisions alone, or
        // the comparison for row 0 at the end would fail.
        checkFollows(model, keyed(QStringLiteral("abc")), after, &sent, &changed);
        QCOMPARE(sent.changes, 1);
        // Both role lists are sorted before they are compared, so the order in which the model
        // names them does not matter.
        std::sort(changed.begin(), changed.end());
        // The revision role goes along with any change of a row, whichever field it was.
        QList<int> expected = roles + QList{int(KeyedListModelBase::RevisionRole)};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(changed, expected);
        // The changed row gets a new revision while its neighbour keeps the old one, so a revision
        // can tell which rows are out of date.
        QVERIFY(model.revisionAt(1) != revision);
        QCOMPARE(model.revisionAt(0), untouched);
    }

    // An equal list, even as another list object, sends nothing at all.
    void anEqualListDoesNothing()
    {
        Model model;
        model.setRows(rows(0, 50));
        // Watches the announcement that comes ahead of a replacement, so even a change that ends
        // up sending no rows would be noticed.
        QSignalSpy any(&model, &KeyedListModelBase::rowsAboutToBeReplaced);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setRows(rows(0, 50)));
        QCOMPARE(any.size(), 0);
        QCOMPARE(changed.size(), 0);
    }

    void aDuplicateKeyIsRefusedAndLogged()
    {
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(keyed(QStringLiteral("abc")));
        QStringList errors;
        // The observer writes to a local list by reference. It is removed right after the call and
        // before the checks, since a failing check leaves the function and would otherwise leave
        // the observer behind with a dead reference.
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error)
                errors << record.message;
        });
        QSignalSpy any(&model, &KeyedListModelBase::rowsAboutToBeReplaced);
        // Has to be set up before the call that logs. It also fails the test if no such message
        // arrives.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("KeyedListModel: .*\"b\"")));
        // The key b stands at positions 1 and 3. The whole list is refused, so the x, which is
        // fine by itself, must not get in either.
        const bool applied = model.setRows(keyed(QStringLiteral("abxb")));
        appLog().removeObserver(observer);
        QVERIFY(!applied);
        QCOMPARE(any.size(), 0);
        QCOMPARE(model.rows(), keyed(QStringLiteral("abc")));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("KeyedListModel: ")));
        QVERIFY(errors.first().contains(QStringLiteral("\"b\"")));
    }

    // Random lists one after another: removals, moves, inserts and changes mixed in any way.
    void randomListsFollowTheKeys()
    {
        QRandomGenerator random(32);
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Row> before;
        // Every fifth round makes up to 79 random moves, enough to mix the list thoroughly; the
        // others make up to 3, like an everyday change.
        for (int round = 0; round < 300; ++round) {
            QList<Row> after;
            // Each of 40 keys is present about two times in three, and its score is 0 or 1, so a
            // row that stays often changes as well.
            for (int i = 0; i < 40; ++i) {
                if (random.bounded(3) != 0)
                    after.append({QString::number(i), QStringLiteral("t"), int(random.bounded(2))});
            }
            // Mostly kept in order, with a few rows taken out and put elsewhere.
            for (int shuffle = int(random.bounded(round % 5 == 0 ? 80 : 4)); shuffle > 0 && after.size() > 1; --shuffle)
                after.move(int(random.bounded(after.size())), int(random.bounded(after.size())));
            Sent sent;
            checkFollows(model, before, after, &sent);
            // The seed is fixed, so the round number is enough to find the failing pair of lists
            // again.
            if (QTest::currentTestFailed()) {
                qWarning() << "round" << round;
                return;
            }
            QCOMPARE(sent.resets, 0);
            // The checked list becomes the next starting point, so the model is never emptied
            // between rounds and an error that builds up over several changes can show.
            before = after;
        }
    }
};

QTEST_MAIN(TestKeyedListModel)
#include "test_keyed_list_model.moc"
