#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

// A platform's mark, 30 x 30, tinted with its colour, in a rounded box filled with the colour
// at 10 % and bordered with it at 30 %.
class PlatformBadge : public QWidget
{
    Q_OBJECT

public:
    PlatformBadge(QRgb colour, const QString &svgAsset, QWidget *parent = nullptr);
    // The badge of a RAWG platform id: its family tint and its mark.
    static PlatformBadge *forPlatform(int rawgId, QWidget *parent = nullptr);

    void setPlatform(QRgb colour, const QString &svgAsset);
    QRgb colour() const { return m_colour; }
    QSize sizeHint() const override;

    // Paints a badge into box (used by painted cards as well).
    static void paint(QPainter &painter, const QRectF &box, QRgb colour, const QString &svgAsset, qreal ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_colour;
    QString m_svgAsset;
};
