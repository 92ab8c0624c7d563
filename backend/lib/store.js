'use strict';

const crypto = require('crypto');
const { newId, newOrderedId, newDate, hashPassword } = require('./db');
const { sha256 } = require('./http');

// What the routes and the realtime side read and write, and the JSON forms the client reads.
const json = (value, fallback) => {
  try {
    return JSON.parse(value);
  } catch {
    return fallback;
  }
};

const RESET_TTL_MS = 60 * 60 * 1000;

const DAY_MS = 24 * 60 * 60 * 1000;

class Store {
  constructor(db, { sessionDays = 30 } = {}) {
    this.db = db;
    this.publicUrl = ''; // http://host:port, set once the server listens
    this.sessionTtlMs = sessionDays * DAY_MS;
    // Sessions handed out before they expired get their time from now.
    db.prepare("UPDATE tokens SET expires_at = ? WHERE kind = 'session' AND expires_at IS NULL")
      .run(Date.now() + this.sessionTtlMs);
  }

  // --- users and tokens

  userRow(id) {
    return this.db.prepare('SELECT * FROM users WHERE id = ?').get(id);
  }

  userByLogin(login) {
    return this.db.prepare('SELECT * FROM users WHERE username = ? OR email = ?').get(login, login);
  }

  taken(username, email, exceptId = '') {
    const row = (column, value) => this.db
      .prepare(`SELECT id FROM users WHERE ${column} = ? AND id != ?`).get(value, exceptId);
    if (text(username) && row('username', username)) return 'USERNAME_IN_USE';
    if (text(email) && row('email', email)) return 'EMAIL_IN_USE';
    return null;
  }

  createUser({ name, username, email, password, platforms = [], image = '', thumb = '' }) {
    const id = newId();
    this.db.prepare(`INSERT INTO users (id, name, username, email, password, platforms, image, thumb, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(id, name, username, email, hashPassword(password),
      JSON.stringify(platforms), image, thumb, newDate().toISOString());
    return this.userRow(id);
  }

  updateUser(id, fields) {
    const columns = Object.keys(fields);
    if (columns.length === 0) return this.userRow(id);
    const values = columns.map((c) => (Array.isArray(fields[c]) ? JSON.stringify(fields[c]) : fields[c]));
    this.db.prepare(`UPDATE users SET ${columns.map((c) => `${c} = ?`).join(', ')} WHERE id = ?`).run(...values, id);
    return this.userRow(id);
  }

  deleteUser(id) {
    this.db.prepare('DELETE FROM users WHERE id = ?').run(id);
  }

  // Tokens are kept as their hash only; the caller holds the token itself.
  issueToken(userId, kind = 'session') {
    const token = crypto.randomBytes(32).toString('base64url');
    const now = Date.now();
    const expires = now + (kind === 'reset' ? RESET_TTL_MS : this.sessionTtlMs);
    this.db.prepare('DELETE FROM tokens WHERE expires_at < ?').run(now);
    this.db.prepare('INSERT INTO tokens (token, user_id, kind, expires_at) VALUES (?, ?, ?, ?)')
      .run(sha256(token), userId, kind, expires);
    return token;
  }

  tokenOwner(token) {
    const row = this.db.prepare('SELECT user_id, kind, expires_at FROM tokens WHERE token = ?').get(sha256(token));
    if (!row) return null;
    if (row.expires_at !== null && row.expires_at < Date.now()) return null;
    return { userId: row.user_id, kind: row.kind };
  }

  dropToken(token) {
    this.db.prepare('DELETE FROM tokens WHERE token = ?').run(sha256(token));
  }

  // Every session and reset link of the account.
  dropTokensOf(userId) {
    this.db.prepare('DELETE FROM tokens WHERE user_id = ?').run(userId);
  }

  userProfile(row) {
    return {
      _id: row.id,
      name: row.name,
      username: row.username,
      email: row.email,
      platforms: json(row.platforms, []),
      image: row.image,
      thumb: row.thumb,
      notifications: this.db.prepare('SELECT COUNT(*) n FROM notifications WHERE user = ? AND read = 0').get(row.id).n,
      availability: row.availability,
      subscription_status: row.subscription_status,
    };
  }

  // The viewer's relation to the user: 0 none, 1 request sent, 2 request received, 3 partner.
  connection(viewerId, userId) {
    if (this.friendshipBetween(viewerId, userId)) return 3;
    const request = this.pendingRequest(viewerId, userId);
    if (request) return 1;
    if (this.pendingRequest(userId, viewerId)) return 2;
    return 0;
  }

  publicUser(row, viewerId) {
    return {
      _id: row.id,
      name: row.name,
      username: row.username,
      thumb: row.thumb,
      image: row.image,
      connection: viewerId ? this.connection(viewerId, row.id) : 0,
      subscription_status: row.subscription_status,
    };
  }

  // Whether the user takes invitations from that one: availability everyone (0), or partners (1)
  // when the two are partners; no (2) takes none.
  takesInvitationFrom(userId, fromId) {
    const row = this.userRow(userId);
    if (!row) return false;
    return row.availability === 0 || (row.availability === 1 && Boolean(this.friendshipBetween(userId, fromId)));
  }

  searchUsers(textValue, viewerId) {
    const pattern = `%${textValue.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
    return this.db.prepare(`SELECT * FROM users WHERE id != ? AND (username LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\')
      ORDER BY username LIMIT 20`).all(viewerId, pattern, pattern);
  }

  // --- games

  mediaUrl(value) {
    return typeof value === 'string' && value.startsWith('/') ? this.publicUrl + value : value;
  }

  gameRow(id) {
    return this.db.prepare('SELECT * FROM games WHERE id = ?').get(id);
  }

  gameByRawgId(gameId) {
    return this.db.prepare('SELECT * FROM games WHERE game_id = ?').get(gameId);
  }

  game(row) {
    return {
      _id: row.id,
      name: row.name,
      slug: row.slug,
      gameId: row.game_id,
      background: this.mediaUrl(row.background),
      screenshots: json(row.screenshots, []),
      description: row.description,
      platforms: json(row.platforms, []),
    };
  }

  // --- matches

  matchRow(id) {
    return this.db.prepare('SELECT * FROM matches WHERE id = ?').get(id);
  }

  match(row) {
    return {
      _id: row.id,
      game: row.game,
      platform: row.platform,
      date: row.date,
      user: row.user,
      inviteds: json(row.inviteds, []),
      title: row.title,
      description: row.description,
      duration: row.duration,
      joined: json(row.joined, []),
      private: row.private === 1,
      tournament: row.tournament,
      status: row.status,
      createdAt: row.created_at,
      lanEnabled: row.lan_enabled === 1,
      blockedUsers: json(row.blocked_users, []),
      updatedAt: row.updated_at,
    };
  }

  createMatch(fields) {
    const id = newId();
    const now = newDate().toISOString();
    this.db.prepare(`INSERT INTO matches (id, game, platform, date, user, inviteds, title, description, duration,
        joined, private, status, lan_enabled, blocked_users, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, '[]', ?, ?)`).run(id, fields.game, fields.platform, fields.date,
      fields.user, JSON.stringify(fields.inviteds || []), fields.title, fields.description, fields.duration,
      JSON.stringify(fields.joined || [fields.user]), fields.private ? 1 : 0, fields.lanEnabled ? 1 : 0, now, now);
    return this.matchRow(id);
  }

  updateMatch(id, fields) {
    const columns = Object.keys(fields);
    const values = columns.map((c) => {
      const v = fields[c];
      if (Array.isArray(v)) return JSON.stringify(v);
      return typeof v === 'boolean' ? Number(v) : v;
    });
    this.db.prepare(`UPDATE matches SET ${columns.map((c) => `${c} = ?`).join(', ')}, updated_at = ? WHERE id = ?`)
      .run(...values, newDate().toISOString(), id);
    return this.matchRow(id);
  }

  // Whether the user may be in the match's live room now: an account that is a player of the
  // match (its owner or one who joined, not blocked) while the match is played.
  mayUseRoom(userId, matchId) {
    if (typeof userId !== 'string' || typeof matchId !== 'string' || !this.userRow(userId)) return false;
    const row = this.matchRow(matchId);
    return Boolean(row) && row.status === 1 && this.matchMembers(row).includes(userId)
      && !json(row.blocked_users, []).includes(userId);
  }

  // Owner and players of a match: who hears about it.
  matchMembers(row) {
    return [...new Set([row.user, ...json(row.joined, [])])];
  }

  // --- friendships and requests

  friendshipRow(id) {
    return this.db.prepare('SELECT * FROM friendships WHERE id = ?').get(id);
  }

  friendshipBetween(a, b) {
    return this.db.prepare(`SELECT * FROM friendships WHERE status = 0 AND
      ((user1 = ? AND user2 = ?) OR (user1 = ? AND user2 = ?))`).get(a, b, b, a);
  }

  friendship(row) {
    return { createdAt: row.created_at, _id: row.id, user1: row.user1, user2: row.user2, status: row.status };
  }

  createFriendship(user1, user2) {
    const id = newId();
    this.db.prepare('INSERT INTO friendships (id, user1, user2, status, created_at) VALUES (?, ?, ?, 0, ?)')
      .run(id, user1, user2, newDate().toISOString());
    return this.friendshipRow(id);
  }

  pendingRequest(sender, receiver) {
    return this.db.prepare('SELECT * FROM requests WHERE sender = ? AND receiver = ? AND status = 0').get(sender, receiver);
  }

  request(row) {
    return { sender: row.sender, receiver: row.receiver, status: row.status, createdAt: row.created_at,
      updatedAt: row.updated_at, _id: row.id };
  }

  createRequest(sender, receiver) {
    const id = newId();
    const now = newDate().toISOString();
    this.db.prepare('INSERT INTO requests (id, sender, receiver, status, created_at, updated_at) VALUES (?, ?, ?, 0, ?, ?)')
      .run(id, sender, receiver, now, now);
    return this.db.prepare('SELECT * FROM requests WHERE id = ?').get(id);
  }

  closeRequest(row, status) {
    this.db.prepare('UPDATE requests SET status = ?, updated_at = ? WHERE id = ?').run(status, newDate().toISOString(), row.id);
    return this.db.prepare('SELECT * FROM requests WHERE id = ?').get(row.id);
  }

  // --- chat

  // Members of a conversation: a friendship's two users or a match's owner and players.
  conversationMembers(conversation) {
    const friendship = this.friendshipRow(conversation);
    if (friendship) return [friendship.user1, friendship.user2];
    const match = this.matchRow(conversation);
    return match ? this.matchMembers(match) : [];
  }

  messageRow(id) {
    return this.db.prepare('SELECT * FROM messages WHERE id = ?').get(id);
  }

  // A client id names a message only within its author's conversation: another user who sends
  // the same id gets nothing of theirs.
  messageByClientId(clientId, conversation, creator) {
    return this.db.prepare(`SELECT * FROM messages WHERE conversation = ? AND IFNULL(creator, '') = ?
      AND client_id = ?`).get(conversation, creator === null || creator === undefined ? '' : creator, clientId);
  }

  message(row) {
    return { id: row.id, status: row.status, content: row.content, type: row.type, conversation: row.conversation,
      creator: row.creator, date: row.date };
  }

  saveMessage({ id, clientId = null, conversation, creator, content, type = 0, status = 0, date }) {
    const when = date || newDate();
    const messageId = id || newOrderedId(when);
    const row = { id: messageId, client_id: clientId, conversation, creator, content, type, status,
      date: when.toISOString(), date_ms: when.getTime() };
    this.db.prepare(`INSERT INTO messages (id, client_id, conversation, creator, content, type, status, date, date_ms)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(row.id, row.client_id, row.conversation, row.creator, row.content,
      row.type, row.status, row.date, row.date_ms);
    // The row as a SELECT * would give it, without reading it back.
    return row;
  }

  setMessageStatus(id, status) {
    return this.db.prepare('UPDATE messages SET status = ? WHERE id = ?').run(status, id).changes > 0;
  }

  // A page of a conversation, newest first, older than the cursor message when one is given.
  conversationPage(conversation, cursor, limit = 50) {
    const before = cursor ? this.messageRow(cursor) : null;
    return this.db.prepare(`SELECT * FROM messages WHERE conversation = ? AND date_ms < ?
      ORDER BY date_ms DESC LIMIT ?`).all(conversation, before ? before.date_ms : Number.MAX_SAFE_INTEGER, limit);
  }

  clearMessages() {
    this.db.prepare('DELETE FROM messages').run();
  }

  // --- uploads

  uploadedBytes(userId) {
    return this.db.prepare('SELECT IFNULL(SUM(bytes), 0) n FROM uploads WHERE user = ?').get(userId).n;
  }

  recordUpload(name, userId, bytes) {
    this.db.prepare('INSERT INTO uploads (name, user, bytes, created_at) VALUES (?, ?, ?, ?)')
      .run(name, userId, bytes, newDate().toISOString());
  }

  // Forgets an upload of that user's; whether there was one.
  dropUpload(name, userId) {
    return this.db.prepare('DELETE FROM uploads WHERE name = ? AND user = ?').run(name, userId).changes > 0;
  }

  // --- reports

  saveReport({ kind, type, user, target, description, media }) {
    const id = newId();
    this.db.prepare(`INSERT INTO reports (id, kind, type, user, target, description, media, date, status)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)`).run(id, kind, type, user, target, description, media, newDate().toISOString());
    return this.db.prepare('SELECT * FROM reports WHERE id = ?').get(id);
  }

  reports() {
    return this.db.prepare('SELECT * FROM reports ORDER BY date, rowid').all();
  }

  // --- notifications

  notification(row) {
    // A picture stored as a path (the seed's) is served from this backend's origin.
    return { _id: row.id, user: row.user, type: row.type, title: row.title, thumb: this.mediaUrl(row.thumb),
      sender: row.sender, path: row.path, read: row.read === 1, date: row.date };
  }

  createNotification({ user, type, title, thumb = null, sender = null, path, date = newDate() }) {
    const id = newId();
    this.db.prepare(`INSERT INTO notifications (id, user, type, title, thumb, sender, path, read, date)
      VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)`).run(id, user, type, title, thumb, sender, path, date.toISOString());
    return this.db.prepare('SELECT * FROM notifications WHERE id = ?').get(id);
  }
}

const text = (value) => typeof value === 'string';

module.exports = { Store, json };
