#pragma once

#include "database/tables/user_table.h"
#include "room/room_participant.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// The bar along a tile's bottom: the user's avatar (not when compact), the shown name with
// the username under it, and the microphone (or monitor), signal and lock icons. Compact
// under 180 px: smaller text and icons, no avatar and no username.
class ParticipantInfoBar : public QWidget
{
    Q_OBJECT

public:
    struct Values {
        std::optional<UserData> user;
        QString identity;
        QString name;
        bool audioOn = false;
        ConnectionQuality quality = ConnectionQuality::unknown;
        bool isScreenShare = false;
        bool isEncrypted = false;

        bool operator==(const Values &) const = default;
    };

    using ImageLoader = std::function<QCoro::Task<QString>(QUrl url)>;

    explicit ParticipantInfoBar(ImageLoader loadImage, QWidget *parent = nullptr);

    void setValues(const Values &values);
    const Values &values() const { return m_values; }
    bool isCompact() const;
    // The user's name, else the participant's, else the identity.
    QString shownName() const;
    // "@" and the username, only with a user row and when not compact.
    QString shownUsername() const;
    bool showsAvatar() const { return !isCompact(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadAvatar(QString thumb);
    void updateAccessibleName();

    ImageLoader m_loadImage;
    Values m_values;
    QPixmap m_avatar;
    QString m_avatarFor;
};
