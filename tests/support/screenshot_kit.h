#pragma once

#include "components/style/app_style.h"
#include "i18n/language_settings.h"
#include "support/await_task.h"

#include <QDir>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <QtGlobal>

#include <cstring>

// What the screenshot tests share: where the pictures go, a backdrop for a part shown alone, and a
// watch on Qt's messages that keeps every warning a page makes.
namespace screenshotkit {

// TERVALIN_SCREENSHOT_DIR, or a folder in the temporary one.
inline QDir outputDir()
{
    const QByteArray dir = qgetenv("TERVALIN_SCREENSHOT_DIR");
    return QDir(dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("tervalin-screenshots"))
                              : QString::fromLocal8Bit(dir));
}

enum class Margins { none, layouts };

// The content at the top of the page, on the app's background, the page shown offscreen at the size.
inline void showOnBackdrop(QWidget &page, QWidget *content, const QSize &size, Margins margins = Margins::none)
{
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(style::colour::background));
    page.setPalette(palette);
    auto *layout = new QVBoxLayout(&page);
    if (margins == Margins::none)
        layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->addStretch();
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(size);
    page.show();
}

namespace detail {

inline QStringList warnings;
inline QtMessageHandler previous = nullptr;

inline void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform cannot pass size hints to a window, raise a pop-up or grab the
    // keyboard for it; that says nothing about the pages.
    const bool platformNoise = message.startsWith(QLatin1String("This plugin does not support "));
    // Our own log lines are expected (the failed token check logs one).
    const bool ownLog = context.category && std::strcmp(context.category, "tervalin") == 0;
    if (type != QtDebugMsg && type != QtInfoMsg && !platformNoise && !ownLog)
        warnings << message;
    if (previous)
        previous(type, context, message);
}

} // namespace detail

// From here on, the warnings Qt writes are kept (and still written).
inline void recordWarnings()
{
    detail::previous = qInstallMessageHandler(detail::record);
}

inline void stopRecordingWarnings()
{
    qInstallMessageHandler(detail::previous);
}

inline const QStringList &recordedWarnings()
{
    return detail::warnings;
}

// The end of a run: Qt's messages go back to their old handler, the language back to English.
// Returns the warnings kept.
inline QStringList finishRun()
{
    stopRecordingWarnings();
    testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::en, false));
    return detail::warnings;
}

} // namespace screenshotkit
