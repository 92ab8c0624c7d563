#pragma once

#include <QRect>
#include <QString>

class QPainter;

// The day separator of a chat, painted above the first message of each day (and above the
// oldest loaded one): a centred pill holding the day's label ("Today", "Yesterday" or the
// language's long date, from daySeparatorLabel), with room above and below it.
class DaySeparator
{
public:
    explicit DaySeparator(QString label);

    // The height it takes above the bubble, its room above and below included.
    int height() const;
    // Its pill in a row `width` wide whose separator starts at `top`.
    QRect pill(int width, int top) const;
    void paint(QPainter &painter, const QRect &pill) const;

private:
    QSize pillSize() const;

    QString m_label;
};
