#pragma once

#include "models/enums.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

// The signed-in user at the top of the side bar: the round avatar and, when
// the bar is expanded, the name with the availability under it. A click on
// the avatar or the name asks for the profile form.
class SideBarUserTile : public QAbstractButton
{
    Q_OBJECT

public:
    // A local file holding the image of a URL; fails when there is none.
    using ImageLoader = std::function<QCoro::Task<QString>(QUrl url)>;

    explicit SideBarUserTile(ImageLoader loadImage = {}, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }
    void setProfile(const QString &name, const QString &image, UserAvailability availability);
    QString name() const { return m_name; }
    // The availability line as shown.
    QString availabilityText() const;
    bool hasAvatar() const { return !m_avatar.isNull(); }
    void retranslate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRectF avatarRect() const;
    QRectF nameRect() const;
    QRectF availabilityRect() const;
    QCoro::Task<> loadAvatar(QString image);

    ImageLoader m_loadImage;
    QString m_name;
    QString m_image;
    UserAvailability m_availability = UserAvailability::everyone;
    QPixmap m_avatar;
    bool m_expanded = false;
};
