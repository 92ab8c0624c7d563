// The start-up benchmark's floor: a bare QApplication with one empty window of the
// application's size, built with the same flags. It writes the same first-paint stamp
// as the application (TERVALIN_FIRST_PAINT_STAMP), then idles until it is ended.

#include <QApplication>
#include <QSaveFile>
#include <QWidget>

#include <time.h>

namespace {

class FloorWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_written)
            return;
        m_written = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const QString path = qEnvironmentVariable("TERVALIN_FIRST_PAINT_STAMP");
        if (path.isEmpty())
            return;
        QSaveFile file(path);
        const QByteArray line = QByteArray::number(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec) + " floor\n";
        if (file.open(QIODevice::WriteOnly) && file.write(line) == line.size())
            file.commit();
    }

private:
    bool m_written = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FloorWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(1100, 800);
    window.show();
    return QApplication::exec();
}
