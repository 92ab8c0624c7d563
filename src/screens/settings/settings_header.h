#pragma once

#include "components/style/app_icons.h"

#include <QColor>
#include <QWidget>

// The header of the settings pages: an icon box in the page's colour, the
// title and an optional subtitle, and a rule that fades out to the right.
class SettingsHeader : public QWidget
{
    Q_OBJECT

public:
    SettingsHeader(AppIcon icon, QRgb colour, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle = {});
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    QRgb m_colour;
    QString m_title;
    QString m_subtitle;
};
