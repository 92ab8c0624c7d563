#pragma once

#include "platform/bloc.h"

#include <QString>

// The media-device choices of the live room, kept in the preferences.
struct MediaSettingsState {
    bool videoOn = false;
    bool audioOn = false;
    QString videoDimensions = QStringLiteral("h720_169");

    bool operator==(const MediaSettingsState &) const = default;
};

// Reads the preferences and devices again (also what sign-out sends).
struct LoadMediaSettingsEvent {};

class MediaSettingsBloc final : public Bloc<MediaSettingsState>
{
public:
    MediaSettingsBloc();
};
