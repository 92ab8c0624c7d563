#pragma once

#include <QPointer>
#include <QWidget>

class BackButton;
class NotificationsBellSlot;
class Router;

// The bar above every signed-in page, 70 px high with a thin bottom line: a
// back button at its start whenever the router can pop, the notifications
// bell at its end.
class TopBar : public QWidget
{
    Q_OBJECT

public:
    explicit TopBar(Router &router, QWidget *parent = nullptr);

    BackButton *backButton() const { return m_back; }
    NotificationsBellSlot *bell() const { return m_bell; }
    // Follows the router's stack; run on every change of location.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<Router> m_router;
    BackButton *m_back;
    NotificationsBellSlot *m_bell;
};
