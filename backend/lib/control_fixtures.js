'use strict';

const express = require('express');
const { PLATFORM_IDS } = require('./rawg');
const { dateFromText, matchDuration, MAX_MATCH_MINUTES, ENUMS, named } = require('./limits');

// What a test sets up before its players act: users and sessions, partnerships and matches,
// and a match's status set at once, with the events the backend's own timer sends.
// Mounted under /_control beside the rest of the control API.
const text = (value) => typeof value === 'string' && value.trim().length > 0;
const ids = (value) => Array.isArray(value) && value.every(text);
const DEFAULT_PASSWORD = 'tervalin-test';
const DEFAULT_GAME = 1001; // a game of data/games.json

function fixturesRouter(ctx) {
  const { store } = ctx;
  const router = express.Router();

  const refuse = (res, error, status = 400) => res.status(status).json({ error });
  const users = (list) => list.every((id) => store.userRow(id));

  // {"username", "name"?, "email"?, "password"?, "platforms"?}: a new account, as sign-up makes it.
  router.post('/users', (req, res) => {
    const { username, name, email, password = DEFAULT_PASSWORD, platforms = [4] } = req.body || {};
    if (!text(username) || (name !== undefined && !text(name)) || (email !== undefined && !text(email))
        || typeof password !== 'string' || password.length < 6
        || !Array.isArray(platforms) || !platforms.every((p) => PLATFORM_IDS.includes(p))) {
      refuse(res, 'username (text), name and email (text), password (6 or more characters), platforms (ids) expected');
      return;
    }
    const login = username.trim();
    const address = email === undefined ? `${login}@example.test` : email.trim();
    const taken = store.taken(login, address);
    if (taken) {
      refuse(res, taken, 409);
      return;
    }
    const row = store.createUser({ name: name === undefined ? login : name.trim(), username: login, email: address,
      password, platforms });
    res.status(201).json({ user: store.userProfile(row), password });
  });

  // {"user": id}: a session token of that user, as a sign-in gives (for a test's own socket).
  router.post('/sessions', (req, res) => {
    const { user } = req.body || {};
    if (!text(user) || !store.userRow(user)) {
      refuse(res, 'user (the id of a user) expected');
      return;
    }
    res.status(201).json({ token: store.issueToken(user), user: store.userProfile(store.userRow(user)) });
  });

  // {"users": [id, id]}: the two are partners; their conversation is the friendship's id.
  router.post('/friendships', (req, res) => {
    const { users: pair } = req.body || {};
    if (!ids(pair) || pair.length !== 2 || pair[0] === pair[1] || !users(pair)) {
      refuse(res, 'users (the ids of two different users) expected');
      return;
    }
    const known = store.friendshipBetween(pair[0], pair[1]);
    const row = known || store.createFriendship(pair[0], pair[1]);
    res.status(known ? 200 : 201).json({ friendship: store.friendship(row) });
  });

  // {"user", "title"?, "game"? (a game-search id), "platform"?, "date"? (ISO), "duration"? (minutes),
  //  "joined"?, "inviteds"?, "private"?, "lanEnabled"?}: a match owned by the user, status pending.
  router.post('/matches', (req, res) => {
    const b = req.body || {};
    const { user, title = 'Test match', game = DEFAULT_GAME, platform = 4, duration = 60,
      joined = [], inviteds = [] } = b;
    const date = b.date === undefined ? new Date(Date.now() + 3600 * 1000) : dateFromText(b.date);
    const gameRow = Number.isInteger(game) ? ctx.rawg.ensureGame(game) : null;
    if (!text(user) || !store.userRow(user) || !text(title) || !gameRow || !PLATFORM_IDS.includes(platform)
        || !matchDuration(duration) || !date
        || !ids(joined) || !ids(inviteds) || !users(joined) || !users(inviteds)) {
      refuse(res, 'user (id), title, game (a known game), platform, date (ISO, years 1970 to 9999), duration (minutes, '
        + `1 to ${MAX_MATCH_MINUTES}), `
        + 'joined and inviteds (user ids) expected');
      return;
    }
    const row = store.createMatch({ game: gameRow.id, platform, date: date.toISOString(), user,
      joined: [...new Set([user, ...joined])], inviteds: [...new Set(inviteds)], title: title.trim(),
      description: typeof b.description === 'string' ? b.description : '', duration,
      private: b.private === true, lanEnabled: b.lanEnabled === true });
    res.status(201).json({ match: store.match(row) });
  });

  // {"user", "count"? (1 to 100), "type"? (0 system, 1 request, 2 invitation), "title"?, "sender"?, "path"?,
  //  "thumb"?}: notifications of that user, a minute apart and the last one now, none pushed.
  router.post('/notifications', (req, res) => {
    const b = req.body || {};
    const { user, count = 1, type = 0, title = 'Test notification', path = '/home-user' } = b;
    const sender = b.sender === undefined ? null : b.sender;
    if (!text(user) || !store.userRow(user) || !Number.isInteger(count) || count < 1 || count > 100
        || !named(ENUMS.notificationType, type) || !text(title) || !text(path) || (sender !== null && !users([sender]))
        || (b.thumb !== undefined && b.thumb !== null && typeof b.thumb !== 'string')) {
      refuse(res, 'user (id), count (1 to 100), type (0, 1 or 2), title and path (text), sender (a user id) expected');
      return;
    }
    const made = [];
    const now = Date.now();
    for (let i = 0; i < count; i += 1) {
      const row = store.createNotification({ user, type, title: count > 1 ? `${title} ${i + 1}` : title,
        thumb: b.thumb === undefined ? null : b.thumb, sender, path, date: new Date(now - (count - 1 - i) * 60000) });
      made.push(store.notification(row));
    }
    res.status(201).json({ notifications: made });
  });

  // {"status": "running" | "finished"}: what the timer does when the start or the end has come.
  router.post('/matches/:id/status', (req, res) => {
    const row = store.matchRow(req.params.id);
    if (!row) {
      refuse(res, 'no such match', 404);
      return;
    }
    const { status } = req.body || {};
    const changes = new Map([['running', ctx.social.startMatch], ['finished', ctx.social.finishMatch]]);
    const change = changes.get(status);
    if (!change) {
      refuse(res, 'status "running" or "finished" expected');
      return;
    }
    res.json({ match: store.match(change(row)) });
  });

  return router;
}

module.exports = { fixturesRouter, DEFAULT_PASSWORD };
