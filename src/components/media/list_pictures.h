#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

// The round pictures a painting delegate draws: each address loaded once, scaled to the side it
// is drawn at for the screen's pixel ratio, and kept while the list lives. A delegate asks from
// its paint; a null pixmap means "not there (yet)", and ready() says when to paint again.
class ListPictures : public QObject
{
    Q_OBJECT

public:
    // A local file holding the image of an address; fails when there is none.
    using Loader = std::function<QCoro::Task<QString>(QUrl url)>;

    // side: the drawn side in logical pixels; an empty loader gives no pictures.
    ListPictures(Loader loader, int side, QObject *parent = nullptr);

    QPixmap picture(const QString &url, qreal devicePixelRatio);
    bool hasLoader() const { return bool(m_loader); }

signals:
    void ready();

private:
    QCoro::Task<> load(QString url, qreal ratio);

    Loader m_loader;
    int m_side;
    QHash<QString, QPixmap> m_pictures;
    QSet<QString> m_loading;
};
