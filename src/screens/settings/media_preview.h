#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LocalTrack;
class RoomClientFactory;

// The camera preview of the media settings: 320 x 240 on black at 54 %, the camera's picture
// fitted without cropping, or a crossed-out camera. Showing another camera is single-flight
// with the latest wish winning: at most one preview track exists, and every one made is
// stopped before another is made and when the preview goes.
class MediaPreview : public QWidget
{
    Q_OBJECT

public:
    using ClientsSource = std::function<RoomClientFactory *()>;

    explicit MediaPreview(ClientsSource clients, QWidget *parent = nullptr);
    ~MediaPreview() override;

    // The camera of that id, or none for the crossed-out camera.
    void show(std::optional<QString> cameraId);

    // The running preview's camera, or none.
    std::optional<QString> shownCamera() const;
    QWidget *videoView() const { return m_view; }

    QSize sizeHint() const override { return {320, 240}; }

signals:
    // A preview could not start; the crossed-out camera shows.
    void failed(const QString &error);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> apply();
    void dropTrack();
    void fail(const QString &error);

    ClientsSource m_clients;
    std::optional<QString> m_wanted;
    bool m_wishPending = false;
    bool m_busy = false;
    std::shared_ptr<LocalTrack> m_track;
    QPointer<QWidget> m_view;
};
