#pragma once

#include <QObject>

// Makes a mouse drag scroll every scroll area of the application, as a touch
// drag does, with kinetic flicks. Text editors keep the drag for selecting
// text, and views that drag their items keep it for that.
class AppScrollBehavior : public QObject
{
    Q_OBJECT

public:
    // Watches the application for scroll areas as they are shown.
    static void install();

    // Whether a drag of the left mouse button scrolls the area.
    static bool dragScrolls(const QObject *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AppScrollBehavior(QObject *parent);
};
