#include "components/text/display_text.h"
#include "components/text/plain_text.h"

#include <QTest>

// A text keeps its measures while layouts ask for them again and again: every change that
// moves them must be seen, or a page is laid out for a text or font it no longer has.
class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void measuresFollowEveryChangeThatMovesThem()
    {
        QWidget parent;
        QFont base = parent.font();
        base.setPixelSize(12);
        parent.setFont(base);
        auto *text = new PlainText(QStringLiteral("short"), &parent);
        const QSize shortHint = text->sizeHint();
        const int shortHeight = text->heightForWidth(60);

        text->setText(QStringLiteral("a much longer text that wraps over several lines at sixty pixels"));
        QVERIFY(text->sizeHint().width() > shortHint.width());
        QVERIFY(text->heightForWidth(60) > shortHeight);

        // Asked in turn at more widths than it keeps, each answer is that width's own.
        const auto measured = [&](int width) {
            return QFontMetrics(text->font())
                .boundingRect(QRect(0, 0, width, 100000), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                              text->text())
                .height();
        };
        for (int round = 0; round < 2; ++round) {
            for (int width = 40; width <= 440; width += 40)
                QCOMPARE(text->heightForWidth(width), measured(width));
        }
        QCOMPARE(text->heightForWidth(60), measured(60));

        // A font from the parent arrives as a font change.
        const int inherited = text->heightForWidth(200);
        QFont bigger = base;
        bigger.setPixelSize(36);
        parent.setFont(bigger);
        QVERIFY(text->heightForWidth(200) > inherited);

        const QSize beforeOwnFont = text->sizeHint();
        QFont small = base;
        small.setPixelSize(6);
        text->setTextFont(small);
        QVERIFY(text->sizeHint().height() < beforeOwnFont.height());

        // Unwrapped, the height is one line's whatever the width.
        const int wrapped = text->heightForWidth(60);
        text->setWordWrap(false);
        QVERIFY(text->sizeHint().height() < wrapped);
        QCOMPARE(text->sizeHint().height(), QFontMetrics(small).height());
    }

    // What a widget lays out for display stops at what can be shown, elided.
    void displayTextStopsAtWhatCanBeShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString pair = QStringLiteral("\U0001F600");
        // clang-format off
        QTest::newRow("within both") << "a\nbc" << "a\nbc";
        QTest::newRow("at the character limit") << "abcd" << "abcd";
        QTest::newRow("past it") << "abcdef" << "abcd\u2026";
        QTest::newRow("a pair across the cut") << QStringLiteral("abc") + pair << "abc\u2026";
        QTest::newRow("past the line limit") << "a\nb\nc\nd" << "a\nb\u2026";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void displayTextStopsAtWhatCanBeShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(displayText(text, 4, 2), shown);
    }

    // A name of megabytes from a server is measured and painted as far as it can be shown:
    // its height at any width is that of its shown part, never of the whole.
    void aHugeTextIsMeasuredAsFarAsItCanBeShown()
    {
        const QString huge = QString(300000, u'w') + QStringLiteral(" end");
        PlainText text(huge);
        QCOMPARE(text.text(), huge);
        const QString shown = displayText(huge);
        QCOMPARE(shown.size(), displayTextCharacters + 1);
        const QFontMetrics metrics(text.font());
        for (int width : {80, 300}) {
            const int expected = metrics
                                     .boundingRect(QRect(0, 0, width, 100000),
                                                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown)
                                     .height();
            QCOMPARE(text.heightForWidth(width), expected);
        }
        QVERIFY(text.accessibleName().size() <= shown.size());
        QVERIFY(text.sizeHint().width() <= 640);
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
