#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The start-up benchmark's probe: the CLOCK_MONOTONIC time at which the window first
// paints a page, written once to the file that TERVALIN_FIRST_PAINT_STAMP names, as one
// line "<nanoseconds> <page>". Without that variable nothing is installed.
class FirstPaintStamp final : public QObject
{
    Q_OBJECT

public:
    static constexpr auto environmentVariable = "TERVALIN_FIRST_PAINT_STAMP";

    // The page the window shows now (none while it has none) and the name written for it.
    struct ShownPage {
        QPointer<QWidget> widget;
        QString name;
    };
    using PageProbe = std::function<ShownPage()>;

    // Null when the variable is unset or empty; otherwise owned by the application object.
    static FirstPaintStamp *startFromEnvironment(QWidget *window, PageProbe probe);

    FirstPaintStamp(QString path, QWidget *window, PageProbe probe, QObject *parent = nullptr);
    ~FirstPaintStamp() override;

    bool written() const { return m_written; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const QString &page);

    QString m_path;
    QPointer<QWidget> m_window;
    PageProbe m_probe;
    bool m_written = false;
};
