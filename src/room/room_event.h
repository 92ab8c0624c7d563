/*
 * Carries one happening in a room as a plain value: a kind, plus the few fields that kind uses,
 * with the others left at their defaults. The sender fills in the kind first, since it tells a
 * listener which fields mean something. The order of the kinds carries meaning too, because one
 * comparison separates room events from participant events. The text form is made from the kind's
 * name and the filled text fields.
 */
#pragma once

#include <QString>

// One event of a joined room, handed to the room's listener on the UI thread. Header only.
struct RoomEvent {
    // The order matters: isParticipantEvent() compares against localTrackSubscribed, so a new room
    // event belongs above it and a new participant event below it. A new kind also needs a case in
    // kindName(), or its text falls back to "RoomEvent".
    enum class Kind {
        // Room events.
        roomDisconnected,
        // Connecting and disconnecting count as room events although they carry an identity, so
        // isParticipantEvent() is false for both.
        participantConnected,
        participantDisconnected,
        recordingStatusChanged,
        reconnecting,
        roomMetadataChanged,
        audioPlaybackStatusChanged,
        // Participant events.
        localTrackSubscribed,
        localTrackPublished,
        localTrackUnpublished,
        trackPublished,
        trackUnpublished,
        trackSubscribed,
        trackUnsubscribed,
        participantPermissionsUpdated,
        trackE2eeState,
        participantNameUpdated,
        participantMetadataUpdated,
        dataReceived,
        speakingChanged,
        trackMuted,
        trackUnmuted,
        connectionQualityChanged,
        // One segment of a participant's transcription: value is its text, isFinal its flag.
        transcriptionReceived,
    };

    // An event whose kind is not set reads as a disconnection, so set the kind before raising it.
    Kind kind = Kind::roomDisconnected;
    // The participant's identity (participant events, connected and disconnected).
    QString identity;
    QString trackId;
    // The reason, the new name, the metadata or the encryption state, as the event carries.
    QString value;
    // Attempting to reconnect.
    int attempt = 0;
    // The numbers and flags from attempt on are not part of toText(), so a log line does not show
    // them.
    int maxAttempts = 0;
    int delayMs = 0;
    // Audio playback status changed.
    bool canPlaybackAudio = true;
    // A transcription segment.
    bool isFinal = false;

    // Compares places in the enum: participantDisconnected stands before localTrackSubscribed and
    // gives false, trackMuted stands after it and gives true.
    bool isParticipantEvent() const { return kind >= Kind::localTrackSubscribed; }

    static QString kindName(Kind kind)
    {
        // The texts cannot be derived from the enumerators: reconnecting, for one, reads
        // "RoomAttemptReconnectEvent". With no default case, a compiler can warn about a kind left
        // out.
        switch (kind) {
        case Kind::roomDisconnected: return QStringLiteral("RoomDisconnectedEvent");
        case Kind::participantConnected: return QStringLiteral("ParticipantConnectedEvent");
        case Kind::participantDisconnected: return QStringLiteral("ParticipantDisconnectedEvent");
        case Kind::recordingStatusChanged: return QStringLiteral("RoomRecordingStatusChanged");
        case Kind::reconnecting: return QStringLiteral("RoomAttemptReconnectEvent");
        case Kind::roomMetadataChanged: return QStringLiteral("RoomMetadataChangedEvent");
        case Kind::audioPlaybackStatusChanged: return QStringLiteral("AudioPlaybackStatusChanged");
        case Kind::localTrackSubscribed: return QStringLiteral("LocalTrackSubscribedEvent");
        case Kind::localTrackPublished: return QStringLiteral("LocalTrackPublishedEvent");
        case Kind::localTrackUnpublished: return QStringLiteral("LocalTrackUnpublishedEvent");
        case Kind::trackPublished: return QStringLiteral("TrackPublishedEvent");
        case Kind::trackUnpublished: return QStringLiteral("TrackUnpublishedEvent");
        case Kind::trackSubscribed: return QStringLiteral("TrackSubscribedEvent");
        case Kind::trackUnsubscribed: return QStringLiteral("TrackUnsubscribedEvent");
        case Kind::participantPermissionsUpdated: return QStringLiteral("ParticipantPermissionsUpdatedEvent");
        case Kind::trackE2eeState: return QStringLiteral("TrackE2EEStateEvent");
        case Kind::participantNameUpdated: return QStringLiteral("ParticipantNameUpdatedEvent");
        case Kind::participantMetadataUpdated: return QStringLiteral("ParticipantMetadataUpdatedEvent");
        case Kind::dataReceived: return QStringLiteral("DataReceivedEvent");
        case Kind::speakingChanged: return QStringLiteral("SpeakingChangedEvent");
        case Kind::trackMuted: return QStringLiteral("TrackMutedEvent");
        case Kind::trackUnmuted: return QStringLiteral("TrackUnmutedEvent");
        case Kind::connectionQualityChanged: return QStringLiteral("ParticipantConnectionQualityUpdatedEvent");
        case Kind::transcriptionReceived: return QStringLiteral("TranscriptionEvent");
        }
        return QStringLiteral("RoomEvent");
    }

    // The event's text form, as the room's log lines quote it.
    QString toText() const
    {
        QString text = kindName(kind) + QLatin1Char('(');
        QString separator;
        // Skips an empty field together with its separator. The separator is empty until a field
        // has been written, so the text never starts with a comma.
        const auto field = [&text, &separator](const char *name, const QString &fieldValue) {
            if (fieldValue.isEmpty())
                return;
            text += separator + QLatin1String(name) + QLatin1String(": ") + fieldValue;
            separator = QStringLiteral(", ");
        };
        // A trackMuted event with identity "ann" and trackId "t1" reads
        // "TrackMutedEvent(participant: ann, track: t1)"; one without any of the three reads
        // "TrackMutedEvent()".
        field("participant", identity);
        field("track", trackId);
        field("value", value);
        return text + QLatin1Char(')');
    }
};
