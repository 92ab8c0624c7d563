#include "components/style/app_icons.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

// The machine's fonts, as fontconfig sees them, hold a face of the bundled text family whose
// glyphs are three times as wide: the application must lay text out with the bundled face.

// Outside any namespace, as Q_INIT_RESOURCE must be: the bundled faces are read before the
// application object exists.
static void initFontResources()
{
    Q_INIT_RESOURCE(app_fonts);
}

namespace {

const char *const kBundledFace = ":/fonts/Inter-Regular.otf";

std::unique_ptr<QTemporaryDir> fontMachine;

// The table's offset in an OpenType file, or -1.
qsizetype tableOffset(const QByteArray &font, const char tag[4])
{
    const auto *data = reinterpret_cast<const uchar *>(font.constData());
    const int tables = qFromBigEndian<quint16>(data + 4);
    for (int i = 0; i < tables; ++i) {
        const uchar *record = data + 12 + 16 * i;
        if (memcmp(record, tag, 4) == 0)
            return qsizetype(qFromBigEndian<quint32>(record + 8));
    }
    return -1;
}

// The same face with every advance width tripled (checksums are not checked by FreeType).
QByteArray widened(QByteArray font)
{
    const qsizetype hhea = tableOffset(font, "hhea");
    const qsizetype hmtx = tableOffset(font, "hmtx");
    if (hhea < 0 || hmtx < 0)
        return {};
    auto *data = reinterpret_cast<uchar *>(font.data());
    const int metrics = qFromBigEndian<quint16>(data + hhea + 34);
    for (int i = 0; i < metrics; ++i) {
        uchar *advance = data + hmtx + 4 * i;
        qToBigEndian<quint16>(quint16(qMin(0xffff, 3 * qFromBigEndian<quint16>(advance))), advance);
    }
    return font;
}

QByteArray bundledFace()
{
    QFile file(QString::fromLatin1(kBundledFace));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fontconfig configuration of one folder that holds the widened face.
bool setUpFontMachine()
{
    initFontResources();
    fontMachine = std::make_unique<QTemporaryDir>();
    const QString root = fontMachine->path();
    const QByteArray face = widened(bundledFace());
    QFile installed(root + QStringLiteral("/Inter-Regular.otf"));
    QFile config(root + QStringLiteral("/fonts.conf"));
    if (face.isEmpty() || !installed.open(QIODevice::WriteOnly) || installed.write(face) != face.size()
        || !config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                "<fontconfig><dir>%1</dir><cachedir>%1/cache</cachedir></fontconfig>\n")
                     .arg(root)
                     .toUtf8());
    return qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
}

} // namespace

class TestBundledFonts : public QObject
{
    Q_OBJECT

private slots:
    void textIsLaidOutWithTheBundledFaceNotTheInstalledOne()
    {
        initStyleResources();
        const QRawFont bundled(bundledFace(), 40);
        const QRawFont installed(widened(bundledFace()), 40);
        QVERIFY(bundled.isValid() && installed.isValid());
        const QList<quint32> glyph = bundled.glyphIndexesForString(QStringLiteral("m"));
        const qreal bundledAdvance = bundled.advancesForGlyphIndexes(glyph).value(0).x();
        QVERIFY(installed.advancesForGlyphIndexes(glyph).value(0).x() > 2 * bundledAdvance);

        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(40);
        font.setHintingPreference(QFont::PreferNoHinting);
        const qreal laidOut = QFontMetricsF(font).horizontalAdvance(QLatin1Char('m'));
        QVERIFY2(qAbs(laidOut - bundledAdvance) < 1,
                 qPrintable(QStringLiteral("advance %1, bundled face %2").arg(laidOut).arg(bundledAdvance)));
    }
};

int main(int argc, char *argv[])
{
    // Before the application object: fontconfig reads its configuration once per process.
    if (!setUpFontMachine()) {
        qCritical("test_bundled_fonts: cannot set up the fonts folder");
        return 1;
    }
    QApplication app(argc, argv);
    TestBundledFonts test;
    const int result = QTest::qExec(&test, argc, argv);
    fontMachine.reset();
    return result;
}

#include "test_bundled_fonts.moc"
