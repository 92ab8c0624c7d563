#pragma once

#include "room/room_client.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The steps of a scripted join that a test can make fail or hold.
enum class ScriptedStep {
    createMicrophoneTrack,
    startMicrophoneTrack,
    createCameraTrack,
    startCameraTrack,
    createRoom,
    prepareConnection,
    connect,
    disconnect,
    // Calls while joined.
    setMicrophone,
    setCamera,
    publishScreenShare,
    stopScreenShare,
    restartCamera,
    switchDevice,
    screenSources,
    subscription,
};

// What a scripted factory, its rooms and its tracks share: the failures and holds a test
// set and the record of every call. UI thread only.
struct ScriptedRoomScript {
    QHash<ScriptedStep, QString> failures;
    QHash<ScriptedStep, bool> holds;
    QHash<ScriptedStep, std::vector<std::function<void()>>> held;
    QStringList calls;
    int nextTrack = 1;
    // Callbacks are queued on it, so they run later on the UI thread, as a real client's do.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    // The step's failure text, empty when it succeeds.
    QString failureOf(ScriptedStep step) const { return failures.value(step); }

    // Runs finish on a later turn of the event loop, or when the test releases the step.
    void complete(ScriptedStep step, std::function<void()> finish)
    {
        if (holds.value(step)) {
            held[step].push_back(std::move(finish));
            return;
        }
        later(std::move(finish));
    }

    void later(std::function<void()> call)
    {
        QMetaObject::invokeMethod(context.get(), std::move(call), Qt::QueuedConnection);
    }

    void release(ScriptedStep step)
    {
        holds.remove(step);
        std::vector<std::function<void()>> waiting = std::move(held[step]);
        held.remove(step);
        for (auto &finish : waiting)
            later(std::move(finish));
    }
};
