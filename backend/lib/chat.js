'use strict';

const express = require('express');
const { LIMITS, fits, DATES, dateFromText, ENUMS, named, TokenBucket } = require('./limits');

// New messages one sender may write: a burst of 100 (a client's pending messages all go again
// on a connect), then 10 a second. Nobody types that fast; a script that sends thousands is
// kept to it. The messages over it are dropped unconfirmed: the author's client keeps them
// pending and sends them again on its next connect.
const SEND_RATE = { burst: 100, perSecond: 10 };
const MAX_SENDERS = 10000;

// The backend's chat: it stores the messages, confirms what a client sends ("chat:sended_message"
// with the server's id and date; a client id its author sent before in that conversation gets
// the same stored message again), relays messages to the other members of a conversation and
// passes read receipts to the author and the other members. Members are a friendship's two users
// or a match's owner and players; a test may name the members of a conversation of its own and
// script users without a socket.
class ChatState {
  constructor(store) {
    this.store = store;
    this.now = Date.now; // the clock of the send rates (tests move it by hand)
    this.clearRules();
  }

  // Starts the chat side over: the stored messages too (tests only).
  clear() {
    this.store.clearMessages();
    this.clearRules();
  }

  clearRules() {
    this.conversations = new Map(); // id -> { members: [user ids] }, set by a test
    this.scriptedUsers = new Map(); // user id -> { autoRead, readDelayMs }
    this.matches = []; // { match, changedAt (ms) }, served by the match catch-up
    this.holdConfirmations = false;
    this.syncDelayMs = 0; // how long GET /messages/sync-from takes to answer
    this.held = []; // confirmations held back: { userId, socketId, payload }
    this.staged = []; // burst messages stored, not pushed yet
    this.restRules = new Map(); // path -> { status, body, times }
    this.sendRates = new Map(); // sender -> TokenBucket of its new messages
  }

  // Whether the sender may write one more new message now.
  maySend(sender) {
    let rate = this.sendRates.get(sender);
    if (!rate) {
      if (this.sendRates.size >= MAX_SENDERS) this.sendRates.delete(this.sendRates.keys().next().value);
      rate = new TokenBucket({ ...SEND_RATE, now: () => this.now() });
      this.sendRates.set(sender, rate);
    }
    return rate.take();
  }

  members(conversation) {
    const entry = this.conversations.get(conversation);
    return entry ? entry.members : this.store.conversationMembers(conversation);
  }

  // A one-to-one conversation whose friendship has ended: its two users still read it, and
  // neither writes to it any more.
  ended(conversation) {
    if (this.conversations.has(conversation)) return false;
    const friendship = this.store.friendshipRow(conversation);
    return Boolean(friendship) && friendship.status !== 0;
  }
}

const text = (value) => typeof value === 'string';

function socketsOf(ctx, userId) {
  return [...ctx.sockets.values()].filter((s) => s.data.userId === userId);
}

function attachChat(ctx) {
  const { store } = ctx;
  const chat = new ChatState(store);
  ctx.chat = chat;
  ctx.members = (conversation) => chat.members(conversation);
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
    const row = store.messageRow(id);
    if (!row || !store.setMessageStatus(id, status)) return false;
    // The author's ticks and the reader's own row (their unread count) both follow it.
    const told = new Set([row.creator, ...chat.members(row.conversation)]);
    for (const user of told) {
      for (const socket of socketsOf(ctx, user)) socket.emit('chat:message_recipient_update', { id, status });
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

  // Only a member reads a conversation (a test's token may carry no user at all, and a test's
  // conversation it did not describe is open to its tokens); a member writes to it or moves its
  // messages' status while the conversation lasts.
  const mayRead = (user, conversation) => {
    const members = chat.members(conversation);
    if (user === null || user === undefined) return ctx.control;
    return members.includes(user) || (ctx.control && members.length === 0);
  };
  const mayWrite = (user, conversation) => mayRead(user, conversation) && !chat.ended(conversation);

  // The acknowledgement answers a refused message with the reason, so its author stops sending
  // it: {"error": true, "message": CODE}, the form of the REST errors. A test's ack rule for the
  // event speaks instead (the realtime side gives that one).
  const answer = (ack, reason) => {
    if (typeof ack !== 'function' || ctx.ackRules.has('chat:message') || ctx.ackRules.has('*')) return;
    if (reason) ack({ error: true, message: reason });
    else ack();
  };

  const onClientMessage = (socket, data, ack) => {
    if (!data || !text(data.id) || !text(data.conversation) || !text(data.content) || !named(ENUMS.messageType, data.type)) {
      answer(ack, 'INVALID_MESSAGE');
      return;
    }
    if (!fits(data.id, LIMITS.clientId) || !fits(data.conversation, LIMITS.conversation)) {
      ctx.log('backend: chat:message refused: id or conversation too long');
      answer(ack, 'INVALID_MESSAGE');
      return;
    }
    if (!fits(data.content, LIMITS.message)) {
      ctx.log(`backend: chat:message refused: content too long (${data.content.length} characters)`);
      answer(ack, 'MESSAGE_TOO_LONG');
      return;
    }
    const creator = socket.data.userId;
    // A re-send of what was stored before the conversation ended is answered all the same, so
    // that the author's copy does not wait for ever; nothing new is taken once it has ended.
    const known = mayRead(creator, data.conversation) ? store.messageByClientId(data.id, data.conversation, creator) : null;
    if (!known && !mayWrite(creator, data.conversation)) {
      const ended = mayRead(creator, data.conversation) && chat.ended(data.conversation);
      if (ended) ctx.log(`backend: chat:message refused: the conversation ${data.conversation} has ended`);
      answer(ack, ended ? 'CONVERSATION_ENDED' : 'NOT_A_MEMBER');
      return;
    }
    let message;
    if (known) {
      // A re-send: the backend knows this client id and answers with the same message.
      message = store.message(known);
    } else {
      // A test's token without a user is its socket's own sender.
      const sender = creator === null || creator === undefined ? `socket:${socket.id}` : creator;
      if (!chat.maySend(sender)) {
        if (!socket.data.overSendRate) ctx.log(`backend: chat:message dropped: ${sender} sends faster than it may`);
        socket.data.overSendRate = true;
        // Not stored, and not wrong: its author keeps it and sends it again later.
        answer(ack, 'SEND_RATE');
        return;
      }
      socket.data.overSendRate = false;
      message = store.message(store.saveMessage({ clientId: data.id, conversation: data.conversation,
        creator: creator === undefined ? null : creator, content: data.content, type: data.type }));
      relay(message, socket.id);
    }
    answer(ack);
    const entry = { userId: creator, socketId: socket.id, payload: { uid: data.id, message } };
    if (chat.holdConfirmations) chat.held.push(entry);
    else confirm(entry);
  };

  const onStatus = (socket, data) => {
    if (!data || !text(data.id) || !named(ENUMS.messageStatus, data.status)) return;
    const row = store.messageRow(data.id);
    const user = socket.data.userId;
    // Only a recipient moves a message's status: a member of its conversation who did not write it.
    if (!row || !mayWrite(user, row.conversation) || (row.creator !== null && row.creator === user)) return;
    updateStatus(data.id, data.status);
  };

  // A failing event is logged and dropped; it never takes the server down.
  const guarded = (event, handler) => (socket) => socket.on(event, (data, ack) => {
    try {
      handler(socket, data, ack);
    } catch (e) {
      ctx.log(`backend: ${event} failed: ${e && e.stack ? e.stack : e}`);
    }
  });
  ctx.answeredByHandler.add('chat:message');
  ctx.connectionHooks.push(guarded('chat:message', onClientMessage), guarded('chat:update_recipient_status', onStatus));

  return { chat, relay, updateStatus, confirm };
}

// Control of the chat side, mounted under /_control/chat.
function chatControlRouter(ctx, chatSide) {
  const { chat, relay, updateStatus, confirm } = chatSide;
  const { store } = ctx;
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
      const date = m.date === undefined ? undefined : dateFromText(m.date);
      if (date === null) {
        res.status(400).json({ error: 'date (ISO-8601, years 1970 to 9999) expected' });
        return;
      }
      if ((m.status !== undefined && !named(ENUMS.messageStatus, m.status))
          || (m.type !== undefined && !named(ENUMS.messageType, m.type))) {
        res.status(400).json({ error: 'status (0 to 3) and type (0 to 2) expected' });
        return;
      }
      stored.push(store.message(store.saveMessage({
        id: text(m.id) ? m.id : undefined,
        status: m.status === undefined ? 0 : m.status,
        content: m.content,
        type: m.type === undefined ? 0 : m.type,
        conversation: m.conversation,
        creator: m.creator,
        date,
      })));
    }
    if (push) for (const message of stored) relay(message, null);
    res.json({ messages: stored });
  });

  // {"count", "conversations": [id, ...], "creators": [user, ...], "prefix"?, "start"?: ISO, "staged"?}:
  // a burst made here (a body of its own would be too big): message i goes to conversation i % n from
  // creator i % n, with id prefix-i and a date i ms after start; all are stored for the catch-up,
  // then pushed to the members' sockets at once. With "staged": true they are stored only, and
  // POST /burst/push pushes them later, so a benchmark times the push apart from the backend's own
  // writes. Answers {"count", "first", "last"}.
  router.post('/burst', (req, res) => {
    const { count, conversations, creators, prefix = 'burst', start, staged = false } = req.body || {};
    const ids = (list) => Array.isArray(list) && list.length > 0 && list.every(text);
    if (!Number.isInteger(count) || count < 1 || count > 1000000 || !ids(conversations) || !ids(creators)
        || creators.length !== conversations.length || !text(prefix)) {
      res.status(400).json({ error: 'count (1..1000000), conversations and creators (same length) expected' });
      return;
    }
    const from = start === undefined ? new Date() : dateFromText(start);
    if (!from || from.getTime() + count > DATES.max) {
      res.status(400).json({ error: 'start (ISO-8601, years 1970 to 9999) expected' });
      return;
    }
    const stored = [];
    ctx.db.transaction(() => {
      for (let i = 0; i < count; i += 1) {
        const c = i % conversations.length;
        stored.push(store.message(store.saveMessage({
          id: `${prefix}-${i}`,
          conversation: conversations[c],
          creator: creators[c],
          content: `burst message ${i} of ${count}`,
          date: new Date(from.getTime() + i),
        })));
      }
    })();
    const answer = () => res.json({ count, first: stored[0].id, last: stored[stored.length - 1].id });
    if (staged === true) {
      for (const message of stored) chat.staged.push(message);
      answer();
    } else {
      relayInSlices(stored, answer);
    }
  });

  // Pushes the staged bursts to the members' sockets. Answers {"pushed"} once all went out.
  router.post('/burst/push', (req, res) => {
    const staged = chat.staged;
    chat.staged = [];
    relayInSlices(staged, () => res.json({ pushed: staged.length }));
  });

  // A burst goes out in slices, one per turn of the event loop: the socket writes what a slice
  // queued before the next is made, as a busy server streams, instead of holding every
  // packet until the last is made.
  const BURST_SLICE = 256;
  const relayInSlices = (messages, done) => {
    let next = 0;
    const slice = () => {
      const end = Math.min(next + BURST_SLICE, messages.length);
      for (; next < end; next += 1) relay(messages[next], null);
      if (next < messages.length) setImmediate(slice);
      else done();
    };
    slice();
  };

  // Starts the chat side over (messages, conversations, rules) without touching the clients.
  router.post('/reset', (req, res) => {
    chat.clear();
    res.json({ ok: true });
  });

  router.get('/messages', (req, res) => res.json({
    messages: ctx.db.prepare('SELECT * FROM messages ORDER BY date_ms').all().map((row) => store.message(row)),
    held: chat.held.length,
  }));

  // {"id", "status"}: a status change made by a recipient, sent to the author.
  router.post('/status', (req, res) => {
    const { id, status } = req.body || {};
    if (!text(id) || !named(ENUMS.messageStatus, status)) {
      res.status(400).json({ error: 'id (text) and status (0 to 3) expected' });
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

// With the control API on: every backend REST call is recorded, and a test's rule may make
// the next calls of a route fail.
function restRulesMiddleware(ctx, chatSide) {
  const { chat } = chatSide;
  return (req, res, next) => {
    const header = req.get('authorization') || '';
    const token = header.startsWith('Bearer ') ? header.slice(7) : null;
    const known = token !== null && ctx.resolveToken(token) !== null;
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
    next();
  };
}

module.exports = { attachChat, chatControlRouter, restRulesMiddleware };
