'use strict';

const express = require('express');
const { fail, text, list, body, expect, authenticate } = require('../http');
const { multipart } = require('../multipart');
const { saveUpload } = require('../files');
const { LIMITS, fits } = require('../limits');

const FRIENDS_PAGE = 20;
const CHAT_PAGE = 50;
const SYNC_PAGE = 50;
// The client takes a page of fewer than 30 conversations as the last one.
const CHATS_PAGE = 30;
const NOTIFICATIONS_PAGE = 20;

// Friendships, games, chat messages, notifications and reports.
function socialRouter(ctx) {
  const { store, db } = ctx;
  const router = express.Router();
  const auth = authenticate(ctx);

  const member = (req, conversation) => {
    if (!ctx.members(conversation).includes(req.userId)) throw fail(403, 'NOT_A_MEMBER');
  };
  const mineOr404 = (req, row) => {
    if (!row || (row.user1 !== req.userId && row.user2 !== req.userId)) throw fail(404, 'NOT_FOUND');
    return row;
  };

  // --- friendships

  router.get('/friendship/with', auth, (req, res) => {
    expect(text(req.query.user));
    const row = store.friendshipBetween(req.userId, req.query.user);
    if (!row) throw fail(404, 'NOT_FOUND');
    res.json(store.friendship(row));
  });

  router.get('/friendship/all', auth, (req, res) => {
    const page = Math.max(1, Number.parseInt(req.query.page, 10) || 1);
    const rows = db.prepare(`SELECT * FROM friendships WHERE status = 0 AND (user1 = ? OR user2 = ?)
      ORDER BY created_at DESC LIMIT ? OFFSET ?`).all(req.userId, req.userId, FRIENDS_PAGE, (page - 1) * FRIENDS_PAGE);
    res.json(rows.map((row) => store.friendship(row)));
  });

  router.get('/friendship/get', auth, (req, res) => {
    expect(text(req.query.id));
    res.json(store.friendship(mineOr404(req, store.friendshipRow(req.query.id))));
  });

  router.post('/friendship/friendships-by-ids', auth, (req, res) => {
    const b = body(req);
    expect(list(b.ids, text));
    const rows = b.ids.map((id) => store.friendshipRow(id))
      .filter((row) => row && (row.user1 === req.userId || row.user2 === req.userId));
    res.json(rows.map((row) => store.friendship(row)));
  });

  // --- games

  router.get('/games/id/:id', auth, (req, res) => {
    const row = store.gameRow(req.params.id);
    if (!row) throw fail(404, 'NO_GAME_FOUND');
    res.json(store.game(row));
  });

  router.post('/games/get-by-ids', (req, res) => {
    const b = body(req);
    expect(list(b.ids, text));
    res.json(b.ids.map((id) => store.gameRow(id)).filter(Boolean).map((row) => store.game(row)));
  });

  // --- messages

  router.get('/messages/match', auth, (req, res) => {
    expect(text(req.query.match), req.query.cursor === undefined || text(req.query.cursor));
    member(req, req.query.match);
    res.json(store.conversationPage(req.query.match, req.query.cursor, CHAT_PAGE).map((row) => store.message(row)));
  });

  router.post('/messages/chat', auth, (req, res) => {
    const b = body(req);
    expect(text(b.conversation), b.cursor === undefined || text(b.cursor));
    member(req, b.conversation);
    res.json(store.conversationPage(b.conversation, b.cursor, CHAT_PAGE).map((row) => store.message(row)));
  });

  // The user's messages newer than the date, oldest first, one page. A catch-up asks for page
  // after page, each waiting for the one before, so the page is cheap to make: one statement
  // prepared once, each row's JSON made by SQLite, each conversation's members looked up once.
  const newerMessages = db.prepare(`SELECT conversation, json_object('id', id, 'status', status,
      'content', content, 'type', type, 'conversation', conversation, 'creator', creator, 'date', date)
    FROM messages WHERE date_ms > ? ORDER BY date_ms`).raw();
  router.get('/messages/sync-from', auth, (req, res) => {
    const since = text(req.query.date) ? Date.parse(req.query.date) : NaN;
    if (Number.isNaN(since)) throw fail(400, 'INVALID_DATE');
    const seen = new Map();
    const out = [];
    for (const [conversation, json] of newerMessages.iterate(since)) {
      let isMember = seen.get(conversation);
      if (isMember === undefined) {
        isMember = ctx.members(conversation).includes(req.userId);
        seen.set(conversation, isMember);
      }
      if (isMember) out.push(json);
      if (out.length === SYNC_PAGE) break;
    }
    const page = `[${out.join(',')}]`;
    // Written as it is: no client caches a catch-up page, so it needs no ETag.
    const answer = () => {
      res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8',
        'Content-Length': Buffer.byteLength(page) });
      res.end(page);
    };
    // The page is taken when asked for; a test's delay only holds back the answer.
    const delay = ctx.chat ? ctx.chat.syncDelayMs : 0;
    if (delay > 0) setTimeout(answer, delay);
    else answer();
  });

  // The one-to-one conversations with messages, the newest first.
  router.get('/messages/users', auth, (req, res) => {
    const skip = Math.max(0, Number.parseInt(req.query.skip, 10) || 0);
    const rows = db.prepare(`SELECT f.id conversation, MAX(m.date_ms) latest,
        SUM(CASE WHEN m.creator != ? AND m.status < 2 THEN 1 ELSE 0 END) unread
      FROM friendships f JOIN messages m ON m.conversation = f.id
      WHERE f.status = 0 AND (f.user1 = ? OR f.user2 = ?)
      GROUP BY f.id ORDER BY latest DESC LIMIT ? OFFSET ?`).all(req.userId, req.userId, req.userId, CHATS_PAGE, skip);
    res.json(rows.map((row) => ({
      _id: row.conversation,
      unreadCount: row.unread,
      message: store.message(store.conversationPage(row.conversation, null, 1)[0]),
    })));
  });

  // --- notifications

  router.get('/notifications', auth, (req, res) => {
    const from = text(req.query.from) ? db.prepare('SELECT date FROM notifications WHERE id = ?').get(req.query.from) : null;
    const rows = db.prepare(`SELECT * FROM notifications WHERE user = ? AND date < ? ORDER BY date DESC LIMIT ?`)
      .all(req.userId, from ? from.date : '9999', NOTIFICATIONS_PAGE);
    res.json(rows.map((row) => store.notification(row)));
  });

  // --- reports

  const integerText = (value, max) => text(value) && /^\d+$/.test(value) && Number(value) <= max;

  router.post('/reports/create', auth, multipart, (req, res) => {
    const { type, to, description } = req.fields;
    expect(integerText(type, 1), text(to), fits(description, LIMITS.reportDescription));
    if (!store.userRow(to) || to === req.userId) throw fail(404, 'USER_NOT_FOUND');
    const exists = db.prepare("SELECT 1 FROM reports WHERE kind = 'user' AND user = ? AND target = ? AND status = 0")
      .get(req.userId, to);
    if (exists) throw fail(409, 'REPORT_EXISTS');
    const media = req.files.media ? saveUpload(ctx, req.userId, req.files.media) : '';
    const row = store.saveReport({ kind: 'user', type: Number(type), user: req.userId, target: to, description, media });
    res.status(201).json({ type: row.type, user: row.user, to: row.target, description: row.description,
      media: row.media, date: row.date, status: row.status, _id: row.id });
  });

  router.post('/reports/create-bug-report', auth, multipart, (req, res) => {
    const { type, description } = req.fields;
    expect(integerText(type, 1), fits(description, LIMITS.reportDescription));
    if (!req.files.media) throw fail(400, 'INVALID_BODY');
    const media = saveUpload(ctx, req.userId, req.files.media);
    const row = store.saveReport({ kind: 'bug', type: Number(type), user: req.userId, target: null, description, media });
    res.status(201).json({ type: row.type, user: row.user, description: row.description, media: row.media,
      date: row.date, status: row.status, _id: row.id });
  });

  return router;
}

module.exports = { socialRouter };
