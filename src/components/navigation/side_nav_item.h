#pragma once

#include "components/style/app_icons.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// True when the location begins with the route, compared as literal text.
bool sideNavItemActive(const QString &currentLocation, const QString &route);

// An item of the side bar: an icon, and the label when the bar is expanded.
// It is highlighted while the current location lies under its route, and a screen reader
// hears it selected then. Pressing
// it asks for its route to be pushed, unless the route is empty or already the
// current location.
class SideNavItem : public QAbstractButton
{
    Q_OBJECT

public:
    SideNavItem(AppIcon icon, const QString &label, const QString &route, QWidget *parent = nullptr);

    QString route() const { return m_route; }
    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }
    void setCurrentLocation(const QString &location);
    bool active() const { return sideNavItemActive(m_location, m_route); }
    // Pink, or white on the active gradient.
    QColor iconColour() const;

    QSize sizeHint() const override;

signals:
    void pushRequested(const QString &route);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void press();

    AppIcon m_icon;
    QString m_route;
    QString m_location;
    bool m_expanded = false;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
};
