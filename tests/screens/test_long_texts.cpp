// Texts from a server of any length: what a chat row and the chat header lay out stops at the
// display bound, whatever came.
#include "components/text/display_text.h"
#include "platform/network_image_cache.h"
#include "screens/chat/chat_user_header.h"
#include "screens/chat/message_delegate.h"
#include "screens/chat/message_rows.h"

#include <QLabel>
#include <QTest>
#include <QTextLayout>

namespace {

// 7.5 MB of words, as a hostile server sent it.
QString hugeMessage()
{
    return QString(QStringLiteral("word ")).repeated(1'500'000);
}

// 5 MB of one name.
QString hugeName()
{
    return QString(5'000'000, QLatin1Char('n'));
}

MessageRow matchRow(const QString &content, const QString &senderName, bool expanded)
{
    MessageRow row;
    row.item.message.id = QStringLiteral("m1");
    row.item.message.creator = QStringLiteral("u2");
    row.item.message.conversation = QStringLiteral("match-1");
    row.item.message.type = ChatMessageType::match;
    row.item.message.date = QDateTime(QDate(2024, 5, 1), QTime(18, 0));
    row.item.message.content = content;
    row.item.user.id = QStringLiteral("u2");
    row.item.user.name = senderName;
    row.item.user.username = QStringLiteral("u2");
    row.firstOfGroup = true;
    row.lastOfGroup = true;
    row.time = QStringLiteral("18:00");
    row.expanded = expanded;
    return row;
}

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void aMessageRowLaysOutNoMoreThanTheBound_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("folded") << false;
        QTest::newRow("shown in full") << true;
    }
    void aMessageRowLaysOutNoMoreThanTheBound()
    {
        QFETCH(bool, expanded);
        MessageListModel model;
        model.setRows({matchRow(hugeMessage(), hugeName(), expanded)});
        MessageDelegate delegate(&model, MessageListKind::match);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 800, 100);
        const auto &layout = static_cast<const MessageLayout &>(delegate.layoutOf(option, model.index(0)));
        QVERIFY(layout.text);
        QVERIFY2(layout.text->text().size() <= displayTextCharacters + 1,
                 qPrintable(QString::number(layout.text->text().size())));
        QVERIFY(layout.text->text().endsWith(QChar(0x2026)));
        // The sender's name is cut to the bubble, not drawn whole.
        QVERIFY(!layout.nameText.isEmpty());
        QVERIFY2(layout.nameText.size() < 1000, qPrintable(QString::number(layout.nameText.size())));
        QVERIFY(layout.bubble.width() <= 800);
        // The accessible text of the row is bounded too.
        QVERIFY(MessageRowTraits::accessibleText(model.row(0)).size() < 3 * displayTextCharacters);
    }

    void theChatHeaderLaysOutNoMoreThanTheBound()
    {
        ChatUser partner;
        partner.id = QStringLiteral("u2");
        partner.name = hugeName();
        partner.username = hugeName();
        ChatUserHeader header(partner, std::make_shared<NetworkImageCache>());
        header.resize(600, 60);
        auto *name = header.findChild<QLabel *>(QStringLiteral("chatUserName"));
        auto *username = header.findChild<QLabel *>(QStringLiteral("chatUserUsername"));
        QVERIFY(name && username);
        QCOMPARE(name->text().size(), displayTextCharacters + 1);
        QVERIFY(username->text().size() <= displayTextCharacters + 2);
        QVERIFY(header.text().size() <= displayTextCharacters + 1);
        QVERIFY(header.accessibleName().size() <= 2 * displayTextCharacters + 4);
        // The labels take the header's width, not their text's.
        QVERIFY2(header.minimumSizeHint().width() < 600, qPrintable(QString::number(header.minimumSizeHint().width())));
    }
};

QTEST_MAIN(TestLongTexts)

#include "test_long_texts.moc"
