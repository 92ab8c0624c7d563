#include "components/buttons/link_button.h"
#include "components/text/expandable_text.h"
#include "components/text/match_description.h"
#include "components/text/web_links.h"

#include <QTest>
#include <QVBoxLayout>

// A description card: eight lines, then "Show more"; its web addresses open in the browser,
// by mouse and by keyboard, and nothing but an http or https address ever does.
class TestMatchDescription : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QList<QUrl> m_opened;

    MatchDescription *open(const QString &text, int width = 400)
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        auto *description = new MatchDescription(text);
        description->setUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        layout->addWidget(description);
        layout->addStretch();
        m_window->resize(width, 1200);
        m_window->show();
        m_window->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_window.get())); }();
        return description;
    }

    static QString lines(int count, const QString &last = {})
    {
        QStringList all;
        for (int n = 1; n <= count; ++n)
            all << (n == count && !last.isEmpty() ? last : QStringLiteral("line %1").arg(n));
        return all.join(u'\n');
    }

private slots:
    void init() { m_opened.clear(); }
    void cleanup() { m_window.reset(); }

    // Collapsed to 8 lines; the link shows only for a longer text and flips the state.
    void eightLinesThenShowMore_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("link");
        // clang-format off
        QTest::newRow("one line")    << 1 << false;
        QTest::newRow("eight lines") << 8 << false;
        QTest::newRow("nine lines")  << 9 << true;
        // clang-format on
    }
    void eightLinesThenShowMore()
    {
        QFETCH(int, count);
        QFETCH(bool, link);
        MatchDescription *description = open(lines(count));
        ExpandableText *text = description->expandableText();
        QCOMPARE(text->lineLimit(), 8);
        QCOMPARE(text->overflows(), link);
        QCOMPARE(text->link()->isVisible(), link);
        if (!link)
            return;
        QCOMPARE(text->link()->text(), QStringLiteral("Show more"));
        const int collapsed = text->height();
        QTest::mouseClick(text->link(), Qt::LeftButton);
        QVERIFY(text->isExpanded());
        QCOMPARE(text->link()->text(), QStringLiteral("Show less"));
        QTRY_VERIFY(text->height() > collapsed);
    }

    // What a text's links are and what a click on each opens.
    void linksOpenTheirAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QList<QUrl>>("opened");
        // clang-format off
        QTest::newRow("https, then a sentence's full stop")
            << "Rules at https://play.example/rules." << QStringList{"https://play.example/rules"}
            << QList<QUrl>{QUrl("https://play.example/rules")};
        QTest::newRow("http and www, the www one over https")
            << "Old http://a.example/x or www.b.example" << QStringList{"http://a.example/x", "www.b.example"}
            << QList<QUrl>{QUrl("http://a.example/x"), QUrl("https://www.b.example")};
        QTest::newRow("other schemes are plain text")
            << "file:///etc/passwd javascript:alert(1) ftp://c.example" << QStringList{} << QList<QUrl>{};
        // clang-format on
    }
    void linksOpenTheirAddress()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QFETCH(QList<QUrl>, opened);
        ExpandableText *shown = open(text)->expandableText();
        QCOMPARE(shown->shownLinks(), links);
        for (int index = 0; index < links.size(); ++index)
            QTest::mouseClick(shown, Qt::LeftButton, {}, shown->linkRect(index).center());
        QCOMPARE(m_opened, opened);
        // A click beside the links opens nothing.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(2, shown->height() - 2));
        QCOMPARE(m_opened, opened);
        // A text without links is no Tab stop.
        QCOMPARE(shown->focusPolicy(), links.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    }

    // Tab walks the links, Enter and Space open the one it is on, then Tab goes on to "Show more".
    void theKeyboardReachesEachLink()
    {
        MatchDescription *description
            = open(lines(12, QStringLiteral("see https://one.example and https://two.example"))
                       .replace(QStringLiteral("line 2"), QStringLiteral("line 2 https://zero.example")),
                   400);
        ExpandableText *text = description->expandableText();
        // The links of the lines folded away are not offered until the text is expanded.
        QCOMPARE(text->shownLinks(), QStringList{QStringLiteral("https://zero.example")});
        text->setFocus(Qt::TabFocusReason);
        QCOMPARE(text->focusedLink(), 0);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://zero.example"))});
        QTest::keyClick(text, Qt::Key_Tab);
        QVERIFY(text->link()->hasFocus());
        QTest::keyClick(text->link(), Qt::Key_Return);
        QVERIFY(text->isExpanded());
        QCOMPARE(text->shownLinks().size(), 3);
        QTest::keyClick(text->link(), Qt::Key_Backtab);
        QVERIFY(text->hasFocus());
        QCOMPARE(text->focusedLink(), 2);
        QTest::keyClick(text, Qt::Key_Backtab);
        QCOMPARE(text->focusedLink(), 1);
        QTest::keyClick(text, Qt::Key_Space);
        QCOMPARE(m_opened.last(), QUrl(QStringLiteral("https://one.example")));
    }

    // The opener is never handed anything but an http or https address with a host.
    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QUrl>("url");
        // clang-format off
        QTest::newRow("https")          << "https://a.example/p?q=1" << QUrl("https://a.example/p?q=1");
        QTest::newRow("upper case")     << "HTTP://A.example"        << QUrl("http://a.example");
        QTest::newRow("www")            << "www.a.example"           << QUrl("https://www.a.example");
        QTest::newRow("no host")        << "https://"                << QUrl();
        QTest::newRow("file")           << "file:///etc/passwd"      << QUrl();
        QTest::newRow("javascript")     << "javascript:alert(1)"     << QUrl();
        // clang-format on
    }
    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, link);
        QFETCH(QUrl, url);
        QCOMPARE(webLinkUrl(link), url);
    }
};

QTEST_MAIN(TestMatchDescription)
#include "test_match_description.moc"
