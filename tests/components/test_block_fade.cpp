#include "components/animation/block_fade.h"
#include "components/animation/entry_fade.h"

#include <QLabel>
#include <QTest>
#include <QVariantAnimation>
#include <QVBoxLayout>

// A block that comes and goes fades in and out over 300 ms: in place while it arrives, painted
// from its old look while it leaves.
class TestBlockFade : public QObject
{
    Q_OBJECT

    struct Page {
        QWidget window;
        QLabel *label = new QLabel(QStringLiteral("three results"));
        BlockFade *block = new BlockFade(label);
        QLabel *below = new QLabel(QStringLiteral("below"));

        Page()
        {
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(block);
            column->addWidget(below);
            column->addStretch();
            window.resize(300, 400);
            window.show();
        }
        // Settles the layout, as the next frame would.
        void settle() const
        {
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::processEvents();
        }
        bool contentInSight() const { return label->isVisible() && label->geometry().intersects(block->rect()); }
    };

    // The widget as it paints itself, without a background.
    static QImage paintedBy(QWidget *widget)
    {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    static int strongestAlpha(QWidget *widget)
    {
        const QImage image = paintedBy(widget);
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        return strongest;
    }

private slots:
    void init() { EntryFade::setInstant(false); }
    void cleanupTestCase() { EntryFade::setInstant(false); }

    void fadesInThenOut()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QVERIFY(!page.block->isVisible());
        QCOMPARE(page.below->y(), 0); // hidden, it takes no room

        page.block->setShown(true);
        page.settle();
        QVERIFY(page.block->isVisible() && page.block->fading());
        QVERIFY(page.contentInSight()); // in place, so a click on it is not lost
        QVERIFY(page.label->graphicsEffect());
        QVERIFY(page.below->y() >= page.label->sizeHint().height()); // its room is taken at once
        QVariantAnimation *fade = page.block->animation();
        QCOMPARE(fade->duration(), 300);
        fade->pause();
        fade->setCurrentTime(150);
        QVERIFY(page.block->opacity() > 0 && page.block->opacity() < 1);
        // What shows is the block's picture at that opacity.
        const int strongest = strongestAlpha(page.block);
        QVERIFY2(strongest > 0 && strongest < 250, qPrintable(QString::number(strongest)));
        // and nothing where the block has nothing: what lies behind shows through.
        QCOMPARE(qAlpha(paintedBy(page.block).pixel(page.block->width() - 2, page.block->height() / 2)), 0);
        fade->setCurrentTime(300);
        QVERIFY(!page.block->fading());
        QCOMPARE(page.block->opacity(), 1.0);
        QVERIFY(!page.label->graphicsEffect());
        QCOMPARE(strongestAlpha(page.block), 255);
        page.settle();
        QVERIFY(page.contentInSight());

        // Told to go, then emptied by its owner: it keeps the old look and room while it fades.
        const int room = page.block->height();
        page.block->setShown(false);
        page.label->setText(QString());
        page.label->setFixedHeight(0);
        page.settle();
        QVERIFY(page.block->isVisible() && page.block->fading());
        QVERIFY(!page.contentInSight()); // painted by the fade, not by itself
        QCOMPARE(page.block->height(), room);
        QCOMPARE(qAlpha(paintedBy(page.block).pixel(page.block->width() - 2, page.block->height() / 2)), 0);
        fade->pause();
        fade->setCurrentTime(150);
        QVERIFY(page.block->opacity() > 0 && page.block->opacity() < 1);
        fade->setCurrentTime(300);
        QVERIFY(!page.block->isVisible());
        page.settle();
        QCOMPARE(page.below->y(), 0);
    }

    // Turned back halfway, the fade goes back from where it was.
    void turnsBackFromWhereItIs()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        page.block->setShown(true);
        page.settle();
        QVariantAnimation *fade = page.block->animation();
        fade->pause();
        fade->setCurrentTime(150);
        const qreal halfway = page.block->opacity();
        page.block->setShown(false);
        QVERIFY(page.block->fading());
        QCOMPARE(fade->startValue().toReal(), halfway);
        QCOMPARE(fade->endValue().toReal(), 0.0);
        QTRY_VERIFY(!page.block->isVisible());
    }

    // With instant fades (tests, screenshots) it only shows and hides.
    void instantShowsAndHides()
    {
        EntryFade::setInstant(true);
        Page page;
        page.block->setShown(true);
        QVERIFY(!page.block->fading());
        QVERIFY(page.block->isVisible() && page.contentInSight());
        page.block->setShown(false);
        QVERIFY(!page.block->isVisible());
    }
};

QTEST_MAIN(TestBlockFade)
#include "test_block_fade.moc"
