#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// One joined voice and video room. Its video views are widgets, which is why the room
// client lives in a layer of its own above the platform layer (that one links no Widgets).
// Header only: the late module that implements it builds against it without linking us.
class RoomClient
{
public:
    virtual ~RoomClient() = default;

    // Leaves the room; done runs on the UI thread with an empty text or the failure's.
    virtual void disconnect(std::function<void(const QString &error)> done) = 0;
    // A widget showing the video track of that id, owned by parent; null when there is none.
    virtual QWidget *createVideoView(const QString &trackId, QWidget *parent) = 0;
};

// Makes rooms; what the live room asks the room's late module for at its first join.
class RoomClientFactory
{
public:
    virtual ~RoomClientFactory() = default;

    virtual std::shared_ptr<RoomClient> createRoom() = 0;
};
