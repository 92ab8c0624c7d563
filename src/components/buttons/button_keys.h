#pragma once

#include <QObject>

// Enter (and the keypad's Enter) activates the focused button, as Space does,
// on every button of the application: Qt's buttons take Space only, outside
// dialogs. Check boxes and radio buttons keep Space alone, so Enter there still
// reaches the form.
class ButtonKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the application's key presses; a second call does nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ButtonKeys(QObject *parent);
};
