/*
 * Checks the measurement of a window's first useful paint. An environment variable names the file
 * to write; when it is unset or empty, no stamp is created. Otherwise the stamp asks a callback
 * which page is shown, ignores paints while there is none, and writes the time and the page's
 * route once.
 */
#include "app/first_paint_stamp.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include <time.h>

namespace {

// The stamp is compared with times taken here, so both have to come from the same monotonic clock.
qint64 nowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFirstPaintStamp : public QObject
{
    Q_OBJECT

private slots:
    // The variable belongs to the process and would otherwise leak into the next test.
    void cleanup() { qunsetenv(FirstPaintStamp::environmentVariable); }

    void nothingIsInstalledUnlessAsked_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("unset") << false;
        QTest::newRow("empty") << true;
    }

    void nothingIsInstalledUnlessAsked()
    {
        QFETCH(bool, set);
        if (set)
            qputenv(FirstPaintStamp::environmentVariable, QByteArray());
        QWidget window;
        QVERIFY(FirstPaintStamp::startFromEnvironment(&window, {}) == nullptr);
    }

    // Paints before a page is shown do not count; the page's first paint is written once.
    void writesTheFirstPaintOfAPageOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stamp"));
        qputenv(FirstPaintStamp::environmentVariable, path.toUtf8());

        QWidget window;
        window.resize(200, 100);
        auto *layout = new QVBoxLayout(&window);
        auto *page = new QLabel(QStringLiteral("page"), &window);
        page->hide();
        layout->addWidget(page);
        bool shown = false;
        const qint64 before = nowNanoseconds();
        // The callback captures shown by reference, so setting it later changes what the stamp
        // sees.
        FirstPaintStamp *stamp = FirstPaintStamp::startFromEnvironment(&window, [&] {
            return FirstPaintStamp::ShownPage{shown ? page : nullptr, QStringLiteral("/welcome")};
        });
        QVERIFY(stamp != nullptr);
        std::unique_ptr<FirstPaintStamp> owned(stamp);
        // Leaves the unique_ptr as the only owner.
        owned->setParent(nullptr);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        QVERIFY(!owned->written());
        QVERIFY(!QFile::exists(path));

        shown = true;
        page->show();
        page->repaint();
        QVERIFY(owned->written());
        // The file holds two fields parted by a space: nanoseconds and route.
        const QList<QByteArray> fields = readAll(path).trimmed().split(' ');
        QCOMPARE(fields.size(), 2);
        bool isNumber = false;
        const qint64 at = fields.at(0).toLongLong(&isNumber);
        QVERIFY(isNumber);
        QVERIFY(at >= before && at <= nowNanoseconds());
        QCOMPARE(fields.at(1), QByteArray("/welcome"));

        // With the file gone, a second write would show up as a new file.
        QVERIFY(QFile::remove(path));
        page->repaint();
        window.repaint();
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestFirstPaintStamp)
#include "test_first_paint_stamp.moc"
