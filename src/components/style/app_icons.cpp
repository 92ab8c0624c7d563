#include "components/style/app_icons.h"

#include "components/style/app_style.h"
#include "platform/app_log.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>
#include <QSet>
#include <QSvgRenderer>

#include <mutex>

// Q_INIT_RESOURCE must stand outside any namespace; calling it keeps the
// resources of this static library in the final program.
static void initComponentResources()
{
    Q_INIT_RESOURCE(components);
    Q_INIT_RESOURCE(app_fonts);
}

namespace {

const char *const kFontFiles[] = {
    ":/fonts/FerriteCoreDX-Regular.otf",
    ":/fonts/FerriteCoreDX-Medium.otf",
    ":/fonts/FerriteCoreDX-Display.otf",
    ":/fonts/Inter-Regular.otf",
    ":/fonts/Inter-Medium.otf",
    ":/fonts/Inter-SemiBold.otf",
    ":/fonts/Inter-Bold.otf",
    ":/fonts/MaterialIcons-Regular.ttf",
};

void loadFonts()
{
    // Qt fills its font database with the installed fonts at the first lookup, and a face
    // registered after one of the same family and style replaces it: filled first, the
    // bundled faces win over installed copies (which may differ, or be WOFF2 to unpack).
    QFontDatabase::families();
    for (const char *file : kFontFiles) {
        // Registered from the program's own bytes: a face registered by file name is read
        // and copied again by every font engine made from it.
        const QResource resource(QString::fromLatin1(file));
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
        if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0)
            appLog().warning(QStringLiteral("AppStyle: font could not be loaded: ") + QString::fromLatin1(file));
    }
}

QString cacheKey(const QString &path, QSize size, const QColor &colour, qreal ratio)
{
    return QStringLiteral("svg|%1|%2x%3|%4|%5")
        .arg(path)
        .arg(size.width())
        .arg(size.height())
        .arg(colour.isValid() ? colour.rgba() : 0u)
        .arg(ratio);
}

// Drawing only, no cache and no log: callable from any thread.
QImage drawSvg(QSvgRenderer &renderer, QSize size, const QColor *tint, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(QSizeF(image.size()), Qt::KeepAspectRatio);
        const QRectF target((image.width() - fitted.width()) / 2, (image.height() - fitted.height()) / 2,
                            fitted.width(), fitted.height());
        renderer.render(&painter, target);
        if (tint) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), *tint);
        }
    }
    return image;
}

QPixmap renderSvg(const QString &assetPath, QSize size, const QColor *tint, qreal ratio)
{
    const QString resource = assetResource(assetPath);
    const QString key = cacheKey(resource, size, tint ? *tint : QColor(), ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QSvgRenderer renderer(resource);
    QImage image = drawSvg(renderer, size, tint, ratio);
    if (!renderer.isValid()) {
        static QSet<QString> reported;
        if (!reported.contains(resource)) {
            reported.insert(resource);
            appLog().warning(QStringLiteral("AppStyle: missing or unreadable image: ") + resource);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

void initStyleResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        initComponentResources();
        loadFonts();
    });
}

void paintIcon(QPainter &painter, const QRectF &rect, AppIcon icon, const QColor &colour)
{
    // The icon font has a mark of its own at the space's code point.
    if (icon == AppIcon::none)
        return;
    initStyleResources();
    const qreal side = qMin(rect.width(), rect.height());
    painter.save();
    painter.setFont(style::iconFont(qMax(1, qRound(side))));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, QString(QChar(char16_t(icon))));
    painter.restore();
}

QPixmap iconPixmap(AppIcon icon, int size, const QColor &colour, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintIcon(painter, QRectF(0, 0, size, size), icon, colour);
    return pixmap;
}

QString assetResource(const QString &assetPath)
{
    if (assetPath.startsWith(QLatin1Char(':')))
        return assetPath;
    return QStringLiteral(":/") + assetPath;
}

QPixmap tintedSvg(const QString &assetPath, QSize size, const QColor &colour, qreal devicePixelRatio)
{
    initStyleResources();
    return renderSvg(assetPath, size, &colour, devicePixelRatio);
}

QImage svgImage(const QString &assetPath, QSize size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(assetResource(assetPath));
    QImage image = drawSvg(renderer, size, nullptr, devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap svgPixmap(const QString &assetPath, QSize size, qreal devicePixelRatio)
{
    initStyleResources();
    return renderSvg(assetPath, size, nullptr, devicePixelRatio);
}
