#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The interface's icons: glyphs of the bundled icon font, tinted when they are
// painted. The values are the font's code points.
enum class AppIcon : char16_t {
    personOutline = 0xe7ff,
    lockOutline = 0xe899,
    visibility = 0xe8f4,
    visibilityOff = 0xe8f5,
    language = 0xe894,
    cloudUpload = 0xe2c3,
    swapHorizontal = 0xe8d4,
    accountCircle = 0xe853,
    mailOutline = 0xe0e1,
    arrowBack = 0xe5c4,
    search = 0xe8b6,
    cancel = 0xe5c9,
    calendar = 0xe935,
    abc = 0xeb94,
    gamepad = 0xea28,
    checkCircle = 0xe86c,
    warning = 0xe002,
    expandMore = 0xe5cf,
    check = 0xe5ca,
    chevronLeft = 0xe5cb,
    chevronRight = 0xe5cc,
    settings = 0xe8b8,
    gamepadOutline = 0xe30f,
    microphoneOutline = 0xe02a,
    feedbackOutline = 0xe87f,
    arrowForward = 0xe5e1,
    bugReport = 0xe868,
    notes = 0xe26c,
    lightbulbOutline = 0xe90f,
    group = 0xe7ef,
    groupOutline = 0xe7fc,
    doNotDisturbAlt = 0xe611,
    doNotDisturbOn = 0xe644,
    checkCircleOutline = 0xe92d,
    errorOutline = 0xe001,
    refresh = 0xe5d5,
    home = 0xe88a,
    bolt = 0xea0b,
    chatBubble = 0xe0ca,
    chatBubbleOutline = 0xe0cb,
    powerSettings = 0xe8ac,
    arrowBackIos = 0xe5e0,
    notifications = 0xe7f4,
    videocam = 0xe04b,
    lan = 0xeb2f,
    contentCopy = 0xe14d,
    videogameAssetOff = 0xe500,
    edit = 0xe3c9,
    description = 0xe873,
    schedule = 0xe8b5,
    highlightOff = 0xe888,
    share = 0xe80d,
    infoOutline = 0xe88f,
    label = 0xe892,
    dateRange = 0xe916,
    block = 0xe14b,
    // The live room's.
    sensors = 0xe51e,
    mic = 0xe029,
    micOff = 0xe02b,
    videocamOff = 0xe04c,
    cameraFront = 0xe3b1,
    cameraRear = 0xe3b2,
    monitor = 0xef5b,
    callEnd = 0xe0b1,
    volumeUp = 0xe050,
    keyboardArrowUp = 0xe316,
    menu = 0xe5d2,
    signalCellularAlt = 0xe202,
    signalCellularNoInternet = 0xe1cd,
    lock = 0xe897,
    lockOpen = 0xe898,
    radioChecked = 0xe837,
    radioUnchecked = 0xe836,
    // A blank glyph: for items that paint their icon themselves.
    none = 0x0020,
};

// Loads the bundled fonts, icons and marks once; safe to call often.
void initStyleResources();

// Paints the glyph centred in rect, as large as the rect's smaller side.
void paintIcon(QPainter &painter, const QRectF &rect, AppIcon icon, const QColor &colour);
// The glyph as a pixmap of size x size logical pixels at the given device pixel ratio.
QPixmap iconPixmap(AppIcon icon, int size, const QColor &colour, qreal devicePixelRatio);

// The resource path of an asset path of the catalogue ("assets/platforms/pc.svg"
// becomes ":/assets/platforms/pc.svg").
QString assetResource(const QString &assetPath);
// An SVG asset rendered to fit size (aspect kept), every painted pixel in the
// given colour; cached per path, size, colour and ratio. A missing asset gives a
// transparent pixmap and one logged warning.
QPixmap tintedSvg(const QString &assetPath, QSize size, const QColor &colour, qreal devicePixelRatio);
// The same, untinted.
QPixmap svgPixmap(const QString &assetPath, QSize size, qreal devicePixelRatio);
// The same as an image, drawn anew at each call and safe on any thread (once
// initStyleResources has run); a missing asset gives a transparent image.
QImage svgImage(const QString &assetPath, QSize size, qreal devicePixelRatio);
