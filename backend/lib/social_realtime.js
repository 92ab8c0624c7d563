'use strict';

// What the clients tell the backend over the socket besides chat: connection requests and
// partners, notifications, availability and leaving a match. Matches whose start time has come
// are set running and their players told; those past their end are finished.
const { ENUMS, named } = require('./limits');

const text = (value) => typeof value === 'string';
const MATCH_READY_CHECK_MS = 15000;

function attachSocial(ctx) {
  const { store, db } = ctx;

  const dropRequestNotifications = (user, sender) => {
    const rows = db.prepare('SELECT id FROM notifications WHERE user = ? AND sender = ? AND type = 1').all(user, sender);
    db.prepare('DELETE FROM notifications WHERE user = ? AND sender = ? AND type = 1').run(user, sender);
    for (const row of rows) ctx.emitTo(user, 'notification:deleted', row.id);
  };

  const handlers = {
    'user:request_connection': (me, other) => {
      if (!text(other) || other === me || !store.userRow(other) || store.friendshipBetween(me, other)) return;
      if (store.pendingRequest(me, other) || store.pendingRequest(other, me)) return;
      const request = store.request(store.createRequest(me, other));
      ctx.emitTo(other, 'user:new_request_connection', request);
      ctx.emitTo(me, 'user:new_request_connection', request);
      const sender = store.userRow(me);
      const notification = store.createNotification({ user: other, type: 1, title: sender.username,
        thumb: sender.thumb, sender: me, path: `/user/${me}` });
      ctx.emitTo(other, 'notification:standart_notification', store.notification(notification));
    },
    'user:accept_request': (me, sender) => {
      const pending = text(sender) ? store.pendingRequest(sender, me) : null;
      if (!pending) return;
      const request = store.request(store.closeRequest(pending, 1));
      const friendship = store.friendship(store.createFriendship(sender, me));
      ctx.emitTo(sender, 'user:request_accepted', { friendship, request });
      ctx.emitTo(me, 'user:request_accepted', { friendship, request });
      db.prepare('DELETE FROM notifications WHERE user = ? AND sender = ? AND type = 1').run(me, sender);
    },
    'user:reject_connection': (me, sender) => {
      const pending = text(sender) ? store.pendingRequest(sender, me) : null;
      if (!pending) return;
      const request = store.request(store.closeRequest(pending, 2));
      ctx.emitTo(sender, 'user:connection_rejected', request);
      ctx.emitTo(me, 'user:connection_rejected', request);
      db.prepare('DELETE FROM notifications WHERE user = ? AND sender = ? AND type = 1').run(me, sender);
    },
    // A request not yet answered is withdrawn; with a partner the partnership ends.
    'user:cancel_connection': (me, other) => {
      if (!text(other)) return;
      const friendship = store.friendshipBetween(me, other);
      if (friendship) {
        db.prepare('UPDATE friendships SET status = 1 WHERE id = ?').run(friendship.id);
        ctx.emitTo(other, 'user:removed_partner', me);
        ctx.emitTo(me, 'user:removed_partner', other);
        return;
      }
      const pending = store.pendingRequest(me, other);
      if (!pending) return;
      const request = store.request(store.closeRequest(pending, 2));
      ctx.emitTo(other, 'user:connection_canceled', request);
      ctx.emitTo(me, 'user:connection_canceled', request);
      dropRequestNotifications(other, me);
    },
    'user:read_all_notifications': (me) => {
      db.prepare('UPDATE notifications SET read = 1 WHERE user = ?').run(me);
      ctx.emitTo(me, 'user:read_notification');
    },
    'notification:delete': (me, id) => {
      if (!text(id)) return;
      if (db.prepare('DELETE FROM notifications WHERE id = ? AND user = ?').run(id, me).changes > 0) {
        ctx.emitTo(me, 'notification:deleted', id);
      }
    },
    'user:update_availability': (me, availability) => {
      if (!named(ENUMS.availability, availability)) return;
      store.updateUser(me, { availability });
      ctx.emitTo(me, 'user:update_availability', availability);
    },
    'match:leave_match': (me, matchId) => {
      const row = text(matchId) ? store.matchRow(matchId) : null;
      if (!row || row.user === me) return;
      const joined = JSON.parse(row.joined);
      if (!joined.includes(me)) return;
      const members = store.matchMembers(row);
      store.updateMatch(row.id, { joined: joined.filter((id) => id !== me) });
      ctx.media.recheckRights();
      for (const member of members) ctx.emitTo(member, 'match:player_left_match', { match: row.id, user: me });
    },
  };

  ctx.connectionHooks.push((socket) => {
    const me = socket.data.userId;
    if (me === null || me === undefined || !store.userRow(me)) return; // a test's token without a user
    for (const [event, handler] of Object.entries(handlers)) {
      socket.on(event, (data) => {
        try {
          handler(me, data);
        } catch (e) {
          ctx.log(`backend: ${event} failed: ${e && e.stack ? e.stack : e}`);
        }
      });
    }
  });

  // What the timer does to one match, and what a test's control call does at once.
  const startMatch = (row) => {
    const updated = store.updateMatch(row.id, { status: 1 });
    for (const member of store.matchMembers(updated)) {
      ctx.emitTo(member, 'match:match_ready', { title: updated.title, match: updated.id });
    }
    return updated;
  };
  const finishMatch = (row) => {
    const updated = store.updateMatch(row.id, { status: 2 });
    ctx.media.recheckRights();
    return updated;
  };

  const startDueMatches = () => {
    const over = db.prepare('SELECT * FROM matches WHERE status IN (0, 1)').all()
      .filter((row) => Date.parse(row.date) + row.duration * 60000 <= Date.now());
    for (const row of over) finishMatch(row);
    const due = db.prepare('SELECT * FROM matches WHERE status = 0 AND date <= ?').all(new Date().toISOString());
    for (const row of due) startMatch(row);
  };
  startDueMatches();
  const timer = setInterval(startDueMatches, MATCH_READY_CHECK_MS);
  timer.unref();
  return { startDueMatches, startMatch, finishMatch, stop: () => clearInterval(timer) };
}

module.exports = { attachSocial };
