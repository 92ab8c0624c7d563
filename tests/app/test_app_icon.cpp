#include "app/app_window.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QTest>

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    // The sizes made at build time are the icon itself, smoothly scaled, with its colours in
    // place (a wrong byte order would swap red and blue).
    void sizesAreTheScaledIcon();
};

void TestAppIcon::sizesAreTheScaledIcon()
{
    QImageReader reader(qEnvironmentVariable("TERVALIN_SOURCE_DIR") + QStringLiteral("/assets/icon.png"));
    const QImage source = reader.read();
    QVERIFY2(!source.isNull(), qPrintable(reader.errorString()));

    const QIcon icon = appIcon();
    const QList<QSize> sizes = icon.availableSizes();
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    for (const QSize &size : sizes) {
        const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage expected = source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown, expected);
    }

    // Once it is the application's, the same icon serves the window.
    QApplication::setWindowIcon(icon);
    QCOMPARE(appIcon().cacheKey(), icon.cacheKey());
}

QTEST_MAIN(TestAppIcon)
#include "test_app_icon.moc"
