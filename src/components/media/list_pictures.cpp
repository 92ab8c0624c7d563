#include "components/media/list_pictures.h"

#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/spawn.h"

ListPictures::ListPictures(Loader loader, int side, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_side(side)
{
}

QPixmap ListPictures::picture(const QString &url, qreal devicePixelRatio)
{
    if (url.isEmpty())
        return {};
    const auto it = m_pictures.constFind(url);
    if (it != m_pictures.cend())
        return *it;
    if (m_loader && !m_loading.contains(url)) {
        m_loading.insert(url);
        spawn(load(url, devicePixelRatio), QStringLiteral("ListPictures"));
    }
    return {};
}

QCoro::Task<> ListPictures::load(QString url, qreal ratio)
{
    const AliveCheck alive(this);
    const Loader loader = m_loader;
    QString path;
    try {
        path = co_await loader(QUrl(url));
    } catch (...) {
        // The stand-in stays; a picture is not worth more than a line.
        appLog().debug(QStringLiteral("ListPictures: no picture for a row"));
    }
    if (!alive)
        co_return;
    const int side = int(m_side * ratio);
    QPixmap pixmap;
    if (!path.isEmpty() && pixmap.load(path)) {
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    // A failure is kept too, so that it is not asked for again on every paint.
    m_pictures.insert(url, pixmap);
    emit ready();
}
