// The chat's message rows, bubble menu, keyboard and mentions, offscreen.
#include "components/style/app_style.h"
#include "components/style/app_theme.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/chat_inputs.h"
#include "components/animation/spinner.h"
#include "screens/chat/day_separator.h"
#include "screens/chat/mention_popup.h"
#include "screens/chat/mentions_input.h"
#include "screens/chat/message_composer.h"
#include "screens/chat/message_delegate.h"
#include "screens/chat/message_list.h"
#include "components/lists/keyed_list_view.h"
#include "platform/app_log.h"
#include "screens/chat/message_context_menu.h"
#include "screens/chat/message_rows.h"

#include "components/i18n/language_follower.h"
#include "support/manual_gate.h"
#include "support/picture_kit.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

#include <ctime>

namespace {

// Makes a message whose sender's id and username both equal creator. Whether it counts as one's
// own is decided by the id a test gives the list or messageRows(), "u1" throughout.
ChatMessageWithUser message(const QString &id, const QString &creator, const QDateTime &date,
                            const QString &content = QStringLiteral("hi"))
{
    ChatMessageWithUser row;
    row.message.id = id;
    row.message.creator = creator;
    row.message.date = date;
    row.message.content = content;
    row.message.conversation = QStringLiteral("m-1");
    row.message.type = ChatMessageType::match;
    row.user.id = creator;
    row.user.name = QStringLiteral("Name ") + creator;
    row.user.username = creator;
    return row;
}

// The name is the username in upper case, "bruno" giving "BRUNO", so the two fields differ and a
// test can tell which one was used.
UserData user(const QString &id, const QString &username)
{
    UserData u;
    u.id = id;
    u.username = username;
    u.name = username.toUpper();
    return u;
}

// The players of a lookup once the test opens the gate; a failure when it says so.
QCoro::Task<QList<UserData>> usersAfter(std::shared_ptr<ManualGate> gate, QList<UserData> users, bool fail)
{
    // A named local, so the awaiter and its share of the gate live in the coroutine frame for as
    // long as the lookup is held. The parameters are taken by value for the same reason: the
    // caller's lambda arguments may be gone by then.
    ManualGateAwaiter opened{std::move(gate)};
    co_await opened;
    if (fail)
        throw std::runtime_error("the players could not be read");
    co_return users;
}

// Builds the time in the local zone, which initTestCase() has set to Berlin, so the day a message
// falls on does not depend on the machine.
QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

} // namespace

// Most tests here build a widget, feed it messages made by message() or user(), and then read its
// model, its computed layout or its painted pixels. The others call the plain functions for rows,
// menu positions, mentions and links with fixed input. The red picture and the time zone are set
// once in initTestCase(); the list of asked addresses starts empty for each test.
class TestChatMessages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pictures;
    QString m_picture; // a red square, what every asked address gives
    QStringList m_asked; // the addresses of the pictures asked for

private slots:
    void initTestCase()
    {
        // The daylight-saving case needs a zone that has one.
        qputenv("TZ", "Europe/Berlin");
        // Changing the environment is not enough by itself: tzset() makes the C library read TZ
        // again, and this has to happen before the first local time is worked out.
        tzset();
        applyAppTheme(*qApp);
        m_picture = m_pictures.filePath(QStringLiteral("red.png"));
        QVERIFY(testkit::writeRedPicture(m_picture));
    }

    // QtTest calls this before each test function and each data row, so the picture tests can
    // compare the whole list of asked addresses.
    void init() { m_asked.clear(); }

    // "id creator day-month hh:mm" oldest first; each expected row: first, last, separator.
    void groupsAndSeparators_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("expected"); // per row, oldest first: "first last label"
        const QDateTime now = local(2026, 6, 10, 12, 0);
        // clang-format off
        QTest::newRow("same sender, one day") << now
            << QStringList{"a u1 2026-06-10T10:00", "b u1 2026-06-10T10:05"}
            << QStringList{"1 0 Today", "0 1 -"};
        // Two minutes apart but on different days: the sender's group runs on across midnight, so
        // the flags are those of one group, while both rows carry a day label.
        QTest::newRow("23:59 and 00:01") << now
            << QStringList{"a u1 2026-06-09T23:59", "b u1 2026-06-10T00:01"}
            << QStringList{"1 0 Yesterday", "0 1 Today"};
        // The row in the middle of a group is neither first nor last, and a message alone in its
        // group is both, hence "0 0" for b and "1 1" for d.
        QTest::newRow("three of one player, then another") << now
            << QStringList{"a u2 2026-06-10T09:00", "b u2 2026-06-10T09:01", "c u2 2026-06-10T09:02", "d u1 2026-06-10T09:03"}
            << QStringList{"1 0 Today", "0 0 -", "0 1 -", "1 1 -"};
        QTest::newRow("an earlier year") << now
            << QStringList{"a u1 2024-05-01T10:00"}
            << QStringList{"1 1 May 1, 2024"};
        // Sunday 29 March 2026 the clocks went forward: that midnight is 23 hours before the next.
        QTest::newRow("yesterday across daylight saving") << local(2026, 3, 30, 10, 0)
            << QStringList{"a u1 2026-03-29T12:00", "b u1 2026-03-30T09:00"}
            << QStringList{"1 0 March 29, 2026", "0 1 Today"};
        // clang-format on
    }

    void groupsAndSeparators()
    {
        QFETCH(QDateTime, now);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, expected);
        // messageRows() takes the newest message first and gives its rows oldest first. Lines are
        // written oldest first, so prepending turns "a, b" into "b, a" for the call, and the rows
        // come back in the order of expected.
        QList<ChatMessageWithUser> newestFirst;
        for (const QString &line : messages) {
            const QStringList part = line.split(u' ');
            // The text has no zone offset, so it is read as local time, the same zone that now is
            // in.
            newestFirst.prepend(message(part[0], part[1], QDateTime::fromString(part[2], Qt::ISODate)));
        }
        // now is passed in and not taken from the clock, which keeps Today and Yesterday fixed
        // whenever the test runs.
        const QList<MessageRow> rows = messageRows(newestFirst, QStringLiteral("u1"), {}, now, appTexts());
        // Checked before the loop, which uses one index for both lists.
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList want = expected[i].split(u' ');
            QCOMPARE(rows[i].firstOfGroup, want[0] == u"1");
            QCOMPARE(rows[i].lastOfGroup, want[1] == u"1");
            // A label may hold spaces: "1 1 May 1, 2024" splits into five parts, and joining those
            // from the third on gives "May 1, 2024" back. A lone "-" stands for no separator.
            QCOMPARE(rows[i].separator, want[2] == u"-" ? QString() : QStringList(want.mid(2)).join(u' '));
        }
    }

    // What an own bubble's mark says, as the painted icon shows it: the clock until the server
    // confirms (stored or out), then the ticks, or the error mark once it refused; a received
    // bubble has none.
    void ticks_data()
    {
        QTest::addColumn<QString>("creator");
        QTest::addColumn<int>("send");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("tick");
        const int pending = int(SendState::pending), out = int(SendState::sent), confirmed = int(SendState::confirmed),
                  failed = int(SendState::failed);
        // clang-format off
        QTest::newRow("pending")           << "u1" << pending   << int(ChatMessageStatus::sent)      << "clock";
        // Until the server has confirmed, the send state outranks the status: even a message
        // marked read shows the clock while it is pending. The refused row follows the same order.
        QTest::newRow("pending, read")     << "u1" << pending   << int(ChatMessageStatus::read)      << "clock";
        QTest::newRow("out, unconfirmed")  << "u1" << out       << int(ChatMessageStatus::sent)      << "clock";
        QTest::newRow("refused")           << "u1" << failed    << int(ChatMessageStatus::sent)      << "failed";
        QTest::newRow("sent")              << "u1" << confirmed << int(ChatMessageStatus::sent)      << "sent";
        QTest::newRow("delivered")         << "u1" << confirmed << int(ChatMessageStatus::delivered) << "delivered";
        QTest::newRow("read")              << "u1" << confirmed << int(ChatMessageStatus::read)      << "read";
        // Confirmed and one's own, yet without a mark: a deleted message shows none, just as a
        // received one does not.
        QTest::newRow("deleted")           << "u1" << confirmed << int(ChatMessageStatus::deleted)   << "";
        QTest::newRow("received, sent")    << "u2" << confirmed << int(ChatMessageStatus::sent)      << "";
        // clang-format on
    }

    void ticks()
    {
        QFETCH(QString, creator);
        QFETCH(int, send);
        QFETCH(int, status);
        QFETCH(QString, tick);
        ChatMessageWithUser row = message("a", creator, local(2026, 6, 10, 10, 0));
        row.message.sendState = SendState(send);
        row.message.status = ChatMessageStatus(status);
        MessageList list(MessageListKind::match, QStringLiteral("u1"), nullptr);
        list.setMessages({row});
        const QModelIndex index = list.model().index(0, 0);
        QCOMPARE(index.data(MessageRowTraits::tickRole).toString(), tick);
        // Pins the role's name as well as its value, since code that looks roles up by name would
        // find nothing after a rename.
        QCOMPARE(list.model().roleNames().value(MessageRowTraits::tickRole), QByteArray("tick"));
    }

    // A refused message of one's own says why and offers its removal, by the painted link and
    // by Delete on the row; the request names the stored row. Another's or a sent message
    // offers none.
    void refusedMessageOffersItsRemoval()
    {
        ChatMessageWithUser refused = message("c-refused", "u1", local(2026, 6, 10, 10, 0));
        refused.message.sendState = SendState::failed;
        // The stored error is a code; the checks below expect it turned into a sentence behind
        // "Not sent: ".
        refused.message.sendError = std::optional<QString>(QStringLiteral("MESSAGE_TOO_LONG"));
        ChatMessageWithUser sent = message("c-sent", "u1", local(2026, 6, 10, 10, 1));
        MessageList list(MessageListKind::user, QStringLiteral("u1"), nullptr);
        // Narrow: the reason is wider than the text beside the time may be.
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Newest first, as the list wants it: sent is a minute later than refused. The rows are
        // then looked up by id, so the test does not depend on where they land.
        list.setMessages({sent, refused});
        const int row = list.model().rowOf(QStringLiteral("c-refused"));
        QVERIFY(row >= 0);
        QCOMPARE(list.model().row(row).failure, QStringLiteral("Not sent: The message is too long"));
        // The reason must also be in the row's accessible text, or a screen reader would miss what
        // the bubble shows.
        QVERIFY(list.model()
                    .index(row, 0)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("Not sent: The message is too long")));
        QVERIFY(list.model().row(list.model().rowOf(QStringLiteral("c-sent"))).failure.isEmpty());

        QSignalSpy removals(&list, &MessageList::removeFailedWanted);
        QStyleOptionViewItem option;
        // The layout is worked out for a given row rectangle, so the option needs the rectangle
        // the view really uses; another width would wrap the text differently and move the link.
        option.rect = list.view()->visualRect(list.model().index(row, 0));
        // layoutOf() returns the general layout type. The cast holds because this list's delegate
        // makes MessageLayout objects, and a delegate with another layout would break it.
        const auto &layout
            = static_cast<const MessageLayout &>(list.delegate()->layoutOf(option, list.model().index(row, 0)));
        QVERIFY(!layout.remove.isNull());
        // The reason is shown whole, on a line of its own inside the bubble.
        const QFontMetrics reasonMetrics(style::bodyFont(chatstyle::smallFont, QFont::Medium));
        // Measured with the small medium font, the width has to hold the whole sentence; a
        // shortened reason would come out narrower than this.
        QVERIFY(layout.failure.width() >= reasonMetrics.horizontalAdvance(list.model().row(row).failure));
        QVERIFY(layout.bubble.contains(QRectF(layout.failure)));
        // The layout's rectangles count from the row's top left corner, so the row's position is
        // added to get a point in the viewport.
        QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, {}, option.rect.topLeft() + layout.remove.center());
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.first().first().toString(), QStringLiteral("c-refused"));

        // Delete is tried first on the sent message, where the count must stay at 1, and then on
        // the refused one, where it goes to 2. That shows the key acts on the current row and that
        // the row decides whether it may be removed.
        list.view()->setFocus();
        list.view()->setCurrentIndex(list.model().index(list.model().rowOf(QStringLiteral("c-sent")), 0));
        QTest::keyClick(list.view(), Qt::Key_Delete);
        QCOMPARE(removals.size(), 1);
        list.view()->setCurrentIndex(list.model().index(row, 0));
        QTest::keyClick(list.view(), Qt::Key_Delete);
        QCOMPARE(removals.size(), 2);
        QCOMPARE(removals.last().first().toString(), QStringLiteral("c-refused"));
    }

    // The day separator: a pill 12 wider than its label on each side and 4 taller above and
    // below, centred, with 16 of room above and below it.
    void daySeparatorPill()
    {
        const DaySeparator separator(QStringLiteral("Yesterday"));
        const QFontMetrics metrics(style::bodyFont(12, QFont::Medium));
        // The pill is asked for in a 400 wide row that starts at y 30, so its top is expected at
        // 46 and its centre near x 200.
        const QRect pill = separator.pill(400, 30);
        QCOMPARE(pill.size(), QSize(metrics.horizontalAdvance(QStringLiteral("Yesterday")) + 24, metrics.height() + 8));
        QCOMPARE(pill.top(), 30 + 16);
        // One pixel of slack, because the centre of a QRect is rounded to whole pixels when the
        // label's width does not divide evenly.
        QVERIFY(std::abs(pill.center().x() - 200) <= 1);
        // The row's height is the pill's plus 16 above and 16 below, the same 16 that the pill's
        // top uses; if the two drifted apart, the pill would no longer sit in the middle.
        QCOMPARE(separator.height(), pill.height() + 32);
    }

    // The separator above the oldest loaded row moves up when an older page arrives.
    void separatorMovesUpWithTheNextPage()
    {
        const QDateTime now = local(2026, 6, 10, 12, 0);
        QList<ChatMessageWithUser> page{message("b", "u1", local(2026, 6, 10, 10, 5))};
        QList<MessageRow> rows = messageRows(page, "u1", {}, now, appTexts());
        QCOMPARE(rows[0].separator, QStringLiteral("Today"));
        // The page is newest first, so an older message goes on the end and comes out as row 0.
        // The label is then expected on that row, and b, now row 1, loses the one it had.
        page.append(message("a", "u2", local(2026, 6, 10, 10, 0)));
        rows = messageRows(page, "u1", {}, now, appTexts());
        QCOMPARE(rows[0].separator, QStringLiteral("Today"));
        QVERIFY(rows[1].separator.isEmpty());
    }

    // In the rows away from the edges an own bubble's menu starts 128 left of x0, so 500 gives
    // 372, and another's match bubble's starts 8 past its right side: 40 + 150 + 8 = 198. A width
    // of 0 counts as 200, giving 248. The menu's y is 100 above the pointer for user bubbles and
    // 20 above for match bubbles.
    void menuAnchors_data()
    {
        QTest::addColumn<int>("bubble");
        QTest::addColumn<QPoint>("pointer"); // x0 of the bubble, y of the pointer
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("expected");
        const auto kind = [](MenuBubble b) { return int(b); };
        // clang-format off
        QTest::newRow("own user")               << kind(MenuBubble::ownUser)      << QPoint(500, 400) << 200 << QPoint(372, 300);
        QTest::newRow("received user at left")  << kind(MenuBubble::receivedUser) << QPoint(20, 400)  << 200 << QPoint(8, 300);
        QTest::newRow("received user at right") << kind(MenuBubble::receivedUser) << QPoint(990, 400) << 200 << QPoint(760, 300);
        QTest::newRow("own match")              << kind(MenuBubble::ownMatch)     << QPoint(500, 400) << 200 << QPoint(372, 380);
        QTest::newRow("other match")            << kind(MenuBubble::otherMatch)   << QPoint(40, 400)  << 150 << QPoint(198, 380);
        QTest::newRow("other match, no size")   << kind(MenuBubble::otherMatch)   << QPoint(40, 400)  << 0   << QPoint(248, 380);
        QTest::newRow("other match, far right") << kind(MenuBubble::otherMatch)   << QPoint(700, 400) << 200 << QPoint(660, 380);
        // Here the plain sum would put the menu outside: 30 - 100 is -70, and the result is held
        // at 8. The next row does the same at the lower end, where 790 - 20 = 770 is brought back
        // to 540.
        QTest::newRow("near the top")           << kind(MenuBubble::ownUser)      << QPoint(500, 30)  << 200 << QPoint(372, 8);
        QTest::newRow("near the bottom")        << kind(MenuBubble::ownMatch)     << QPoint(500, 790) << 200 << QPoint(372, 540);
        // clang-format on
    }

    void menuAnchors()
    {
        QFETCH(int, bubble);
        QFETCH(QPoint, pointer);
        QFETCH(int, width);
        QFETCH(QPoint, expected);
        // The pointer column packs two separate things: its x is the bubble's left edge and its y
        // the height of the pointer. They go in as separate arguments, with the bubble's width
        // between them.
        QCOMPARE(messageMenuPosition(MenuBubble(bubble), pointer.x(), width, pointer.y(), QSize(800, 600)), expected);
    }

    // Only a plain, first press of Return sends. With Shift, or from the keypad, it adds a line
    // break; a repeat from a held key does neither, so holding Return cannot send twice or fill
    // the field with empty lines.
    void enterKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("left"); // the field's text after the key
        // clang-format off
        QTest::newRow("Enter sends")            << "hello" << int(Qt::Key_Return) << int(Qt::NoModifier)      << false << 1 << "";
        QTest::newRow("Shift+Enter breaks")     << "hello" << int(Qt::Key_Return) << int(Qt::ShiftModifier)   << false << 0 << "hello\n";
        QTest::newRow("keypad Enter breaks")    << "hello" << int(Qt::Key_Enter)  << int(Qt::KeypadModifier)  << false << 0 << "hello\n";
        QTest::newRow("auto-repeat is eaten")   << "hello" << int(Qt::Key_Return) << int(Qt::NoModifier)      << true  << 0 << "hello";
        QTest::newRow("empty sends nothing")    << ""      << int(Qt::Key_Return) << int(Qt::NoModifier)      << false << 0 << "";
        // Spaces count as text: nothing is trimmed, neither before the check for an empty field
        // nor in what is sent.
        QTest::newRow("spaces are sent")        << "   "   << int(Qt::Key_Return) << int(Qt::NoModifier)      << false << 1 << "";
        // clang-format on
    }

    void enterKeys()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, sent);
        QFETCH(QString, left);
        QWidget window;
        auto *composer = new MessageComposer(&window);
        int sends = 0;
        QStringList texts;
        // The inputs' own send: nothing for an empty text, else the text as typed, and clear.
        QObject::connect(composer, &MessageComposer::submitted, composer, [&] {
            // The composer only announces that sending was asked for. Skipping an empty text and
            // clearing the field are left to the receiver, so this slot has to do both for the
            // expected results to hold.
            if (composer->toPlainText().isEmpty())
                return;
            ++sends;
            texts << composer->toPlainText();
            composer->clear();
        });
        window.show();
        composer->setFocus();
        QTest::keyClicks(composer, typed);
        // The key event is built by hand because QTest::keyClick() has no argument for
        // auto-repeat. sendEvent() delivers it before returning, so the counts can be compared
        // straight away.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(u'\r'), autoRepeat);
        QApplication::sendEvent(composer, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), QString(u'\r'), autoRepeat);
        QApplication::sendEvent(composer, &release);
        QCOMPARE(sends, sent);
        QCOMPARE(composer->toPlainText(), left);
        // The list of texts is empty when nothing was sent, and first() must not be called on an
        // empty list.
        if (sent)
            QCOMPARE(texts.first(), typed);
    }

    // The field stops at the server's 4,000 characters however the text comes: typed past
    // them, or a 51,394-character paste, which is cut where it ends; a text at the limit
    // still takes edits that do not lengthen it.
    void composerStopsAtTheServersLimit()
    {
        MessageComposer composer;
        QCOMPARE(composer.maxLength(), 4000);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        composer.setFocus();
        QTest::keyClicks(&composer, QStringLiteral("ab"));
        composer.moveCursor(QTextCursor::Start);
        // The two letters already there leave room for 3,998, so that many x go in ahead of them.
        // The text ends at 4,000 and still finishes with "ab": the paste is cut, not what was
        // there before.
        composer.insertPlainText(QString(51394, u'x'));
        QCOMPARE(composer.toPlainText().size(), 4000);
        QCOMPARE(composer.toPlainText().right(2), QStringLiteral("ab"));
        composer.moveCursor(QTextCursor::End);
        QTest::keyClicks(&composer, QStringLiteral("cd"));
        QCOMPARE(composer.toPlainText().size(), 4000);
        QCOMPARE(composer.toPlainText().right(2), QStringLiteral("ab"));
        // Backspace takes the b and leaves 3,999 characters, so the z fits again and the text ends
        // in "az". A limit that refused each change at 4,000 would fail here.
        QTest::keyClick(&composer, Qt::Key_Backspace);
        QTest::keyClicks(&composer, QStringLiteral("z"));
        QCOMPARE(composer.toPlainText().right(2), QStringLiteral("az"));
        // A pair of surrogates is never cut in half.
        composer.clear();
        // The emoji takes two UTF-16 units, so the whole would be 4,001 long. One unit would still
        // fit, but half a pair is not a valid character, so both are dropped and 3,999 remain.
        composer.insertPlainText(QString(3999, u'y') + QStringLiteral("\U0001F3AE"));
        QCOMPARE(composer.toPlainText(), QString(3999, u'y'));
    }

    // What was sent leaves the field once stored, and only that: more typed meanwhile stays,
    // and a field edited meanwhile is left as it is.
    void sentTextLeavesTheField_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // clang-format off
        QTest::newRow("unchanged")      << "hello"          << "";
        QTest::newRow("typed on")       << "hello, again"   << ", again";
        QTest::newRow("edited")         << "hullo"          << "hullo";
        // clang-format on
    }

    void sentTextLeavesTheField()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        MessageComposer composer;
        composer.setPlainText(before);
        // The sent text is taken off only where the field still begins with it: "hello, again"
        // keeps ", again", while "hullo" does not start with "hello" and stays whole.
        composer.letGo(QStringLiteral("hello"));
        QCOMPARE(composer.toPlainText(), after);
    }

    void mentionFilter_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("substring")          << "ru"    << QStringList{"bruno", "Rufus"};
        QTest::newRow("case is ignored")    << "RU"    << QStringList{"bruno", "Rufus"};
        // Leaving out a name typed in full compares case exactly, unlike the substring search:
        // "bruno" drops the player bruno, while "Bruno" in the next row still finds him.
        QTest::newRow("exact name left out")<< "bruno" << QStringList{};
        QTest::newRow("other case stays")   << "Bruno" << QStringList{"bruno"};
        QTest::newRow("bare @ lists all")   << ""      << QStringList{"bruno", "chen", "Rufus"};
        // clang-format on
    }

    void mentionFilter()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, expected);
        // The matches are compared as an ordered list, so a change in the order of the suggestions
        // fails as well as a missing player.
        const QList<UserData> users{user("1", "bruno"), user("2", "chen"), user("3", "Rufus")};
        QStringList found;
        for (const UserData &u : mentionMatches(users, word))
            found << u.username;
        QCOMPARE(found, expected);
    }

    // The owner comes after the joined players, is listed once even when also joined, and one's
    // own id is left out whether it stands among the players or as the owner. The order of the
    // result is part of the check.
    void mentionCandidates_data()
    {
        QTest::addColumn<QStringList>("joined");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("players and owner")     << QStringList{"me", "b"} << "c"  << QStringList{"b", "c"};
        QTest::newRow("owner among players")   << QStringList{"c", "me"} << "c"  << QStringList{"c"};
        QTest::newRow("only me gives none")    << QStringList{"me"}      << "me" << QStringList{};
        QTest::newRow("owner me, not joined")  << QStringList{"b"}       << "me" << QStringList{"b"};
        // clang-format on
    }

    void mentionCandidates()
    {
        QFETCH(QStringList, joined);
        QFETCH(QString, owner);
        QFETCH(QStringList, expected);
        MatchData match;
        match.joined = joined;
        match.user = owner;
        QCOMPARE(mentionCandidateIds(match, QStringLiteral("me")), expected);
    }

    // A link opens through the system's handler; one it cannot open is logged by the message's id,
    // never by what the message says.
    void linksOpenAndFailuresLogNoText()
    {
        QWidget window;
        window.resize(600, 400);
        auto *list = new MessageList(MessageListKind::match, QStringLiteral("u1"), nullptr, &window);
        list->resize(600, 400);
        QList<QUrl> opened;
        bool succeed = true;
        // Takes the place of the system's handler, so no browser starts. Its result says whether
        // the link was opened, and succeed lets the same link work first and fail later.
        list->setUrlOpener([&](const QUrl &url) {
            opened << url;
            return succeed;
        });
        list->setMessages({message("m1", "u2", QDateTime::currentDateTime(), "go to www.secret.test/x now")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QModelIndex index = list->model().index(0, 0);
        const QRect row = list->view()->visualRect(index);
        QStyleOptionViewItem option;
        option.rect = row;
        const auto &layout = static_cast<const MessageLayout &>(list->delegate()->layoutOf(option, index));
        const HitArea *link = nullptr;
        // Walks through all areas and keeps the last link it finds; the text holds one. The check
        // after the loop matters because the pointer stays null without a link.
        for (const HitArea &area : layout.hitAreas)
            link = area.id == MessageLayout::linkArea ? &area : link;
        QVERIFY(link);
        QCOMPARE(link->value, QStringLiteral("www.secret.test/x"));
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, row.topLeft() + link->rect.center());
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.secret.test/x"))});

        QStringList logged;
        const int observer = appLog().addObserver([&](const AppLogger::Record &r) { logged << r.message; });
        succeed = false;
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, row.topLeft() + link->rect.center());
        // Removed before the checks, since a failing check returns from the test at once and the
        // observer writes to a local list that would then be gone.
        appLog().removeObserver(observer);
        // The second click reached the opener as well, so the log entry comes from a link that was
        // tried and refused, not from one that was never opened.
        QCOMPARE(opened.size(), 2);
        QVERIFY(logged.join(u'\n').contains(QLatin1String("m1")));
        QVERIFY(!logged.join(u'\n').contains(QLatin1String("secret")));
    }

    // While the players to mention load, a spinner stands in for the field; then the field, or
    // "Error loading users" for good when the lookup failed.
    void mentionsWaitForThePlayers_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("loaded") << false;
        QTest::newRow("failed") << true;
    }
    void mentionsWaitForThePlayers()
    {
        QFETCH(bool, fail);
        auto gate = std::make_shared<ManualGate>();
        QWidget window;
        window.resize(600, 200);
        auto *layout = new QVBoxLayout(&window);
        auto *input = new MentionsInput(
            [gate, fail](QStringList) { return usersAfter(gate, {user("u2", "bea")}, fail); }, &window);
        layout->addWidget(input);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        input->load({QStringLiteral("u2")});
        QCOMPARE(input->state(), MentionsInput::State::loading);
        QVERIFY(input->spinner()->isVisible());
        QVERIFY(!input->composer()->isVisible());
        // Lets the lookup go on. Its result may arrive in a later turn of the event loop, which is
        // why the next check keeps trying.
        gate->release();
        QTRY_VERIFY(input->state() != MentionsInput::State::loading);
        QVERIFY(!input->spinner()->isVisible());
        QCOMPARE(input->composer()->isVisible(), !fail);
        QCOMPARE(input->failure()->isVisible(), fail);
        QCOMPARE(input->failure()->text(), QStringLiteral("Error loading users"));
        // A failed lookup leaves no candidates at all, so there is nobody to suggest.
        QCOMPARE(input->candidates().size(), fail ? 0 : 1);
        // As tall as the field, whichever shows, and growing with the field's lines.
        QCOMPARE(input->height(), input->composer()->maximumHeight());
        if (fail)
            return;
        const int oneLine = input->height();
        input->composer()->setPlainText(QStringLiteral("one\ntwo\nthree"));
        // The new height comes with the next layout pass, not with setPlainText(), so it has to be
        // waited for.
        QTRY_VERIFY(input->height() > oneLine);
        QCOMPARE(input->height(), input->composer()->height());
    }

    // Each suggestion shows the player's round picture; one without a picture asks for none.
    void suggestionsShowThePlayersPictures()
    {
        UserData bea = user("u2", "bea");
        bea.thumb = QStringLiteral("https://pics.example/bea.png");
        const UserData bob = user("u3", "bob");
        auto gate = std::make_shared<ManualGate>();
        // Opened before the lookup starts, so this test does not have to release it.
        gate->open = true;
        QWidget window;
        window.resize(600, 400);
        auto *layout = new QVBoxLayout(&window);
        layout->addStretch(1);
        auto *input = new MentionsInput(
            [gate, bea, bob](QStringList) {
                return usersAfter(gate, {bea, bob}, false);
            },
            &window);
        input->setPictureLoader(testkit::recordingPictureLoader(&m_asked, m_picture));
        layout->addWidget(input);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        input->load({QStringLiteral("u2"), QStringLiteral("u3")});
        QTRY_COMPARE(input->state(), MentionsInput::State::loaded);
        input->composer()->setFocus();
        QTest::keyClicks(input->composer(), QStringLiteral("@b"));
        // The popup pointer is tested before it is used, since there may be no popup until the
        // first suggestions come up.
        QTRY_VERIFY(input->suggestions() && input->suggestions()->isVisible());
        MentionPopup *popup = input->suggestions();
        QCOMPARE(popup->model().rowCount(), 2);
        // Compares the whole list, which proves two things at once: bea's picture was asked for
        // just once, and bob, who has none, caused no request with an empty address.
        QTRY_COMPARE(m_asked, QStringList{bea.thumb});
        QWidget *viewport = popup->view()->viewport();
        const QRect first = popup->view()->visualRect(popup->model().index(popup->model().rowOf("u2"), 0));
        const QRect second = popup->view()->visualRect(popup->model().index(popup->model().rowOf("u3"), 0));
        // The picture arrives and is painted later, so this one is waited for. The limit is a
        // lower bound, as a round picture has blended edges and its exact count of red pixels
        // depends on drawing. Bob's row is checked afterwards, when painting has clearly happened.
        QTRY_VERIFY(testkit::redPixels(viewport->grab().toImage(), first) > 300);
        QCOMPARE(testkit::redPixels(viewport->grab().toImage(), second), 0);
    }

    // Beside a match chat's bubbles, the newest of each sender's group shows the sender's
    // picture; the others stay empty.
    void matchBubblesShowTheSendersPictures()
    {
        const QDateTime now = QDateTime::currentDateTime();
        ChatMessageWithUser newer = message("m3", "u2", now.addSecs(-60));
        ChatMessageWithUser older = message("m2", "u2", now.addSecs(-120));
        ChatMessageWithUser mine = message("m1", "u1", now.addSecs(-180));
        // Both messages of u2 carry the same address, so an empty place beside the older one can
        // only come from its position in the group, not from a picture it lacks.
        newer.user.thumb = older.user.thumb = QStringLiteral("https://pics.example/bea.png");
        mine.user.thumb = QStringLiteral("https://pics.example/me.png");
        QWidget window;
        window.resize(600, 400);
        auto *list = new MessageList(MessageListKind::match, QStringLiteral("u1"), nullptr, &window);
        list->resize(600, 400);
        list->setPictureLoader(testkit::recordingPictureLoader(&m_asked, m_picture));
        list->setMessages({newer, older, mine});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Three messages but two addresses: the one shared by m3 and m2 must not be asked for
        // twice.
        QTRY_COMPARE(m_asked.size(), 2);
        QVERIFY(m_asked.contains(QStringLiteral("https://pics.example/bea.png")));
        QVERIFY(m_asked.contains(QStringLiteral("https://pics.example/me.png")));
        const auto rowRect = [list](const char *key) {
            return list->view()->visualRect(list->model().index(list->model().rowOf(QString::fromLatin1(key)), 0));
        };
        QWidget *viewport = list->view()->viewport();
        QTRY_VERIFY(testkit::redPixels(viewport->grab().toImage(), rowRect("m3")) > 200);
        QVERIFY(testkit::redPixels(viewport->grab().toImage(), rowRect("m1")) > 200);
        // m2 is followed by m3 from the same sender, so it is not the newest of its group and its
        // place stays empty. m1 stands alone in its group and shows its picture although it is
        // one's own.
        QCOMPARE(testkit::redPixels(viewport->grab().toImage(), rowRect("m2")), 0);
    }

    void linksAndMentionsAreFound()
    {
        const QString text = QStringLiteral("see https://a.test/x, www.b.test and ftp://c.test @ana hi@bob @ben.");
        QStringList links;
        // Spans are pairs of start and length into the text, so mid() gives back the words they
        // cover.
        for (const auto &[start, length] : linkSpans(text))
            links << text.mid(start, length);
        // The comma after the first address is not part of the link, and ftp is not taken as one.
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(links, (QStringList{"https://a.test/x", "www.b.test"}));
        QStringList mentions;
        for (const auto &[start, length] : mentionSpans(text))
            mentions << text.mid(start, length);
        // An @ inside a word starts no mention, so "hi@bob" gives none. Unlike the comma after a
        // link, the full stop after "@ben" is kept in the span.
        QCOMPARE(mentions, (QStringList{"@ana", "@ben."}));
    }
};

// Provides a main() with a QApplication, which the widgets and the theme need. The .moc file is
// included after it because the class, with its Q_OBJECT, is declared in a source file and not in
// a header.
QTEST_MAIN(TestChatMessages)
#include "test_chat_messages.moc"
