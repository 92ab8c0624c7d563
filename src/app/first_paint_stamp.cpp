/*
 * Watches the whole application's events for the first paint that belongs to the page the probe
 * reports, then writes the time and the page name to a file. The event filter is installed on
 * construction and removed after that one write, or on destruction if no such paint came.
 */
#include "app/first_paint_stamp.h"

#include "platform/app_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSaveFile>

#include <time.h>

namespace {

// The seconds are widened before multiplying, so the product is computed in 64 bits: 12 s and 5 ns
// give 12000000005.
qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

FirstPaintStamp *FirstPaintStamp::startFromEnvironment(QWidget *window, PageProbe probe)
{
    const QString path = qEnvironmentVariable(environmentVariable);
    if (path.isEmpty())
        return nullptr;
    return new FirstPaintStamp(path, window, std::move(probe), QCoreApplication::instance());
}

FirstPaintStamp::FirstPaintStamp(QString path, QWidget *window, PageProbe probe, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_window(window)
    , m_probe(std::move(probe))
{
    // Paint events go to each widget that paints, so the application sees the page's own.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

FirstPaintStamp::~FirstPaintStamp()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FirstPaintStamp::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events of every kind, so these cheap tests come before the probe is called.
    // The window pointer turns null by itself when the window is destroyed.
    if (m_written || event->type() != QEvent::Paint || !m_window || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return QObject::eventFilter(watched, event);
    const ShownPage page = m_probe ? m_probe() : ShownPage{m_window, QString()};
    // A child's paint counts as the page's. The equality test is needed because isAncestorOf is
    // false for the widget itself.
    if (page.widget && (widget == page.widget || page.widget->isAncestorOf(widget)))
        write(page.name);
    return QObject::eventFilter(watched, event);
}

void FirstPaintStamp::write(const QString &page)
{
    // Set before the file is touched, so a failed write is logged once and not tried again at the
    // next paint.
    m_written = true;
    const qint64 at = monotonicNanoseconds();
    QCoreApplication::instance()->removeEventFilter(this);
    // Renamed into place: the reader never sees half a line.
    QSaveFile file(m_path);
    const QByteArray line = QByteArray::number(at) + ' ' + (page.isEmpty() ? QByteArray("-") : page.toUtf8()) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit())
        appLog().error(QStringLiteral("FirstPaintStamp: cannot write ") + m_path + QStringLiteral(": ")
                       + file.errorString());
}
