'use strict';

const express = require('express');

// The backend's chat and the other users: it stores the messages, confirms what a client
// sends ("chat:sended_message" with the server's id and date; a client id seen before gets
// the same server id again), relays messages to the other members of a conversation, passes
// read receipts back to the author and serves the catch-up routes. Scripted users are user
// ids without a socket, driven through the control API.
const PAGE_SIZE = 50;

class ChatState {
  constructor() {
    this.clear();
  }

  clear() {
    this.messages = new Map(); // server id -> message, as the backend sends it
    this.byClientId = new Map(); // client id -> server id
    this.conversations = new Map(); // id -> { members: [user ids] }
    this.scriptedUsers = new Map(); // user id -> { autoRead, readDelayMs }
    this.matches = []; // { match, changedAt (ms) }
    this.holdConfirmations = false;
    this.syncDelayMs = 0; // how long GET /messages/sync-from takes to answer
    this.held = []; // confirmations held back: { userId, socketId, payload }
    this.restRules = new Map(); // path -> { status, body, times }
    this.nextId = 1;
    this.lastDate = 0;
  }

  newServerId() {
    const n = this.nextId++;
    return n.toString(16).padStart(24, '0');
  }

  // Server dates strictly grow, so catch-up by "newer than" never misses one.
  newDate() {
    this.lastDate = Math.max(Date.now(), this.lastDate + 1);
    return new Date(this.lastDate);
  }

  members(conversation) {
    const entry = this.conversations.get(conversation);
    return entry ? entry.members : [];
  }

  store(message) {
    this.messages.set(message.id, message);
    return message;
  }
}

const text = (value) => typeof value === 'string';

function socketsOf(ctx, userId) {
  return [...ctx.sockets.values()].filter((s) => s.data.userId === userId);
}

function attachChat(ctx) {
  const chat = new ChatState();
  ctx.chat = chat;
  ctx.resetHooks.push(() => chat.clear());

  // The message to every member of its conversation but the socket it came from; a scripted
  // member that reads at once sends the read receipt back to the author.
  const relay = (message, fromSocketId) => {
    for (const member of chat.members(message.conversation)) {
      for (const socket of socketsOf(ctx, member)) {
        if (socket.id !== fromSocketId) socket.emit('chat:message', message);
      }
      const scripted = chat.scriptedUsers.get(member);
      if (scripted && scripted.autoRead && member !== message.creator) {
        setTimeout(() => updateStatus(message.id, 2), scripted.readDelayMs || 0);
      }
    }
  };

  const updateStatus = (id, status) => {
    const message = chat.messages.get(id);
    if (!message) return false;
    message.status = status;
    for (const socket of socketsOf(ctx, message.creator)) {
      socket.emit('chat:message_recipient_update', { id, status });
    }
    return true;
  };

  const confirm = (entry) => {
    const targets = entry.userId !== null && entry.userId !== undefined
      ? socketsOf(ctx, entry.userId)
      : [ctx.sockets.get(entry.socketId)].filter(Boolean);
    for (const socket of targets) socket.emit('chat:sended_message', entry.payload);
    return targets.length;
  };

  const onClientMessage = (socket, data) => {
    if (!data || !text(data.id) || !text(data.conversation) || !text(data.content) || !Number.isInteger(data.type)) {
      return;
    }
    let message;
    const known = chat.byClientId.get(data.id);
    if (known) {
      // A re-send: the backend knows this client id and answers with the same message.
      message = chat.messages.get(known);
    } else {
      message = chat.store({
        id: chat.newServerId(),
        status: 0,
        content: data.content,
        type: data.type,
        conversation: data.conversation,
        creator: socket.data.userId,
        date: chat.newDate().toISOString(),
      });
      chat.byClientId.set(data.id, message.id);
      relay(message, socket.id);
    }
    const entry = { userId: socket.data.userId, socketId: socket.id, payload: { uid: data.id, message } };
    if (chat.holdConfirmations) chat.held.push(entry);
    else confirm(entry);
  };

  ctx.connectionHooks.push((socket) => {
    socket.on('chat:message', (data) => onClientMessage(socket, data));
    socket.on('chat:update_recipient_status', (data) => {
      if (data && text(data.id) && Number.isInteger(data.status)) updateStatus(data.id, data.status);
    });
  });

  return { chat, relay, updateStatus, confirm };
}

// Control of the chat side, mounted under /_control/chat.
function chatControlRouter(ctx, chatSide) {
  const { chat, relay, updateStatus, confirm } = chatSide;
  const router = express.Router();

  // {"conversations": {"id": ["user", ...]}, "scriptedUsers": {"user": {"autoRead", "readDelayMs"}},
  //  "holdConfirmations": bool, "syncDelayMs": n}. Turning the hold off sends what was held, in order.
  router.post('/', (req, res) => {
    const body = req.body || {};
    for (const [id, members] of Object.entries(body.conversations || {})) {
      if (!Array.isArray(members)) {
        res.status(400).json({ error: 'members (array) expected' });
        return;
      }
      chat.conversations.set(id, { members });
    }
    for (const [id, rule] of Object.entries(body.scriptedUsers || {})) chat.scriptedUsers.set(id, rule || {});
    if (Number.isInteger(body.syncDelayMs) && body.syncDelayMs >= 0) chat.syncDelayMs = body.syncDelayMs;
    let released = 0;
    if (typeof body.holdConfirmations === 'boolean') {
      chat.holdConfirmations = body.holdConfirmations;
      if (!chat.holdConfirmations) {
        for (const entry of chat.held.splice(0)) released += confirm(entry);
      }
    }
    res.json({ ok: true, released, held: chat.held.length });
  });

  // {"messages": [{"creator", "conversation", "content", "type"?, "date"?, "id"?}], "relay": bool}:
  // messages written by other users (scripted or not); with "relay" they are pushed to the
  // members' sockets as well, without it they wait for the catch-up.
  router.post('/messages', (req, res) => {
    const { messages = [], relay: push = false } = req.body || {};
    if (!Array.isArray(messages)) {
      res.status(400).json({ error: 'messages (array) expected' });
      return;
    }
    const stored = [];
    for (const m of messages) {
      if (!m || !text(m.creator) || !text(m.conversation) || !text(m.content)) {
        res.status(400).json({ error: 'creator, conversation and content (text) expected' });
        return;
      }
      const date = text(m.date) ? new Date(m.date) : chat.newDate();
      stored.push(chat.store({
        id: text(m.id) ? m.id : chat.newServerId(),
        status: Number.isInteger(m.status) ? m.status : 0,
        content: m.content,
        type: Number.isInteger(m.type) ? m.type : 0,
        conversation: m.conversation,
        creator: m.creator,
        date: date.toISOString(),
      }));
    }
    if (push) for (const message of stored) relay(message, null);
    res.json({ messages: stored });
  });

  // Starts the chat side over (messages, conversations, rules) without touching the clients.
  router.post('/reset', (req, res) => {
    chat.clear();
    res.json({ ok: true });
  });

  router.get('/messages', (req, res) => res.json({ messages: [...chat.messages.values()], held: chat.held.length }));

  // {"id", "status"}: a status change made by a recipient, sent to the author.
  router.post('/status', (req, res) => {
    const { id, status } = req.body || {};
    if (!text(id) || !Number.isInteger(status)) {
      res.status(400).json({ error: 'id (text) and status (integer) expected' });
      return;
    }
    res.json({ updated: updateStatus(id, status) });
  });

  // {"matches": [{"match": {...}, "changedAt"?: ISO}]}: what GET /match/sync-from serves.
  router.post('/matches', (req, res) => {
    const { matches = [] } = req.body || {};
    if (!Array.isArray(matches)) {
      res.status(400).json({ error: 'matches (array) expected' });
      return;
    }
    for (const m of matches) {
      const changedAt = m && text(m.changedAt) ? Date.parse(m.changedAt) : Date.now();
      chat.matches.push({ match: m && m.match, changedAt });
    }
    res.json({ ok: true, matches: chat.matches.length });
  });

  // {"path", "status", "body"?, "times"?}: the next calls of a backend route fail (all of
  // them without "times"); status 0 removes the rule.
  router.post('/rest-rule', (req, res) => {
    const { path, status, body = { message: 'TEST_FAILURE' }, times = null } = req.body || {};
    if (!text(path) || !Number.isInteger(status)) {
      res.status(400).json({ error: 'path (text) and status (integer) expected' });
      return;
    }
    if (status === 0) chat.restRules.delete(path);
    else chat.restRules.set(path, { status, body, times });
    res.json({ ok: true });
  });

  return router;
}

// The backend REST routes of the catch-up, mounted at the root.
function chatRestRouter(ctx, chatSide) {
  const { chat } = chatSide;
  const router = express.Router();

  router.use((req, res, next) => {
    const header = req.get('authorization') || '';
    const token = header.startsWith('Bearer ') ? header.slice(7) : null;
    const known = token !== null && ctx.tokens.has(token);
    ctx.record.requests.push({ at: Date.now(), method: req.method, path: req.path, query: req.query, authorized: known });
    const rule = chat.restRules.get(req.path);
    if (rule) {
      if (rule.times !== null) {
        rule.times -= 1;
        if (rule.times <= 0) chat.restRules.delete(req.path);
      }
      res.status(rule.status).json(rule.body);
      return;
    }
    if (!known) {
      res.status(401).json({ message: 'MISSING_TOKEN' });
      return;
    }
    req.userId = ctx.tokens.get(token);
    next();
  });

  const sinceOf = (req, res) => {
    const since = text(req.query.date) ? Date.parse(req.query.date) : NaN;
    if (Number.isNaN(since)) res.status(400).json({ message: 'INVALID_DATE' });
    return since;
  };

  // The user's messages newer than the date, oldest first, at most one page.
  router.get('/messages/sync-from', (req, res) => {
    const since = sinceOf(req, res);
    if (Number.isNaN(since)) return;
    const page = [...chat.messages.values()]
      .filter((m) => Date.parse(m.date) > since && chat.members(m.conversation).includes(req.userId))
      .sort((a, b) => Date.parse(a.date) - Date.parse(b.date))
      .slice(0, PAGE_SIZE);
    // The page is taken when asked for; a delay only holds back the answer.
    if (chat.syncDelayMs > 0) setTimeout(() => res.json(page), chat.syncDelayMs);
    else res.json(page);
  });

  // The matches changed since the date.
  router.get('/match/sync-from', (req, res) => {
    const since = sinceOf(req, res);
    if (Number.isNaN(since)) return;
    res.json(chat.matches.filter((m) => m.changedAt >= since).map((m) => m.match));
  });

  return router;
}

module.exports = { attachChat, chatControlRouter, chatRestRouter, PAGE_SIZE };
