#pragma once

#include <QRegularExpression>
#include <QString>

class SocketsService;

// The socket listeners of SocketsService, attached on every start to the new
// socket (a new resend set with them), before the command table: they write
// server events into the store, raise desktop notifications and re-announce
// events locally. On every connect they catch up messages and matches since
// the last disconnect, then send the pending messages again; a failed catch-up
// is tried again later in the connection.
void registerSocketListeners(SocketsService &service);

// An at-sign mention of the user name, at the start or after white space (of any
// script) and ending at white space or the end; case-sensitive.
QRegularExpression mentionPattern(const QString &username);
