'use strict';

const crypto = require('crypto');
const express = require('express');
const { fixturesRouter } = require('./control_fixtures');

const TOKEN_HEADER = 'x-tervalin-control';

// The host part of a Host header: "127.0.0.1:3000" -> "127.0.0.1", "[::1]:3000" -> "[::1]".
function hostName(header) {
  const match = /^(\[[0-9a-f:.]*\]|[^:[\]]*)(?::\d{1,5})?$/i.exec(header || '');
  return match ? match[1].toLowerCase() : null;
}

const loopback = (name) => name === 'localhost' || name === '[::1]'
  || /^127\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.test(name || '');

const sameSecret = (given, expected) => typeof given === 'string'
  && crypto.timingSafeEqual(crypto.createHash('sha256').update(given).digest(),
    crypto.createHash('sha256').update(expected).digest());

// Who may use the control API: a caller that names this run's token, asks for a loopback host
// (a web page that rebinds a name of its own to 127.0.0.1 does not) and sends JSON (so a
// cross-origin form or text/plain post, which a browser sends without asking, is refused).
function controlGuard(ctx) {
  return (req, res, next) => {
    if (!loopback(hostName(req.get('host')))) {
      res.status(403).json({ error: 'the control API answers a loopback host only' });
      return;
    }
    if (!sameSecret(req.get(TOKEN_HEADER), ctx.controlToken)) {
      res.status(401).json({ error: `the control API needs this run's token in ${TOKEN_HEADER}` });
      return;
    }
    const type = (req.get('content-type') || '').split(';')[0].trim().toLowerCase();
    if (type !== 'application/json') {
      res.status(415).json({ error: 'the control API takes application/json only' });
      return;
    }
    next();
  };
}

// The test's handle on the backend: it reads the record and tells the realtime side
// what to do next. Everything lives under /_control so that backend routes can sit at
// the root beside it.
function controlRouter(ctx) {
  const router = express.Router();

  const targets = (req) => {
    const id = req.body && req.body.socket;
    if (id) {
      const socket = ctx.sockets.get(id);
      return socket ? [socket] : [];
    }
    return [...ctx.sockets.values()];
  };

  const requireTargets = (req, res) => {
    const sockets = targets(req);
    if (sockets.length === 0) res.status(404).json({ error: 'no connected socket' });
    return sockets;
  };

  router.get('/health', (req, res) => res.json({ ok: true }));

  // Users, sessions, partnerships, matches and a match's status (lib/control_fixtures.js).
  router.use(fixturesRouter(ctx));

  router.get('/record', (req, res) => res.json(ctx.record));

  // The mail the backend would have sent (password recovery), oldest first.
  router.get('/outbox', (req, res) => res.json({ mails: ctx.outbox.sent }));

  // The reports users sent (bug reports and reports of users), oldest first.
  router.get('/reports', (req, res) => res.json({ reports: ctx.store.reports() }));

  // Back to a fresh start between tests: lingering clients are disconnected (they may
  // reconnect), and the record, the ack rules and the tokens start over.
  router.post('/reset', (req, res) => {
    for (const socket of ctx.sockets.values()) socket.disconnect(true);
    ctx.record.clear();
    ctx.ackRules.clear();
    ctx.tokens = new Map(ctx.initialTokens);
    ctx.refuseConnections = false;
    for (const hook of ctx.resetHooks) hook();
    res.json({ ok: true });
  });

  // {"tokens": {"<token>": "<user id or null>", ...}} replaces the accepted tokens.
  router.post('/tokens', (req, res) => {
    const tokens = (req.body && req.body.tokens) || {};
    ctx.tokens = new Map(Object.entries(tokens));
    res.json({ ok: true });
  });

  // {"event": name or "*", "ack": bool, "args": [...], "delayMs": n}: how client events
  // that ask for an acknowledgement are answered.
  router.post('/ack-rule', (req, res) => {
    const { event, ack = true, args = [], delayMs = 0 } = req.body || {};
    if (typeof event !== 'string' || !Array.isArray(args)) {
      res.status(400).json({ error: 'event (text) and args (array) expected' });
      return;
    }
    ctx.ackRules.set(event, { ack: Boolean(ack), args, delayMs: Number(delayMs) || 0 });
    res.json({ ok: true });
  });

  // {"event", "args": [...], "socket"?, "ack"?: bool, "timeoutMs"?}. With "ack" the reply
  // waits for the client's acknowledgement (one socket only).
  router.post('/emit', (req, res) => {
    const { event, args = [], ack = false, timeoutMs = 5000, repeat = 1 } = req.body || {};
    if (typeof event !== 'string' || !Array.isArray(args) || !(Number.isInteger(repeat) && repeat >= 1)) {
      res.status(400).json({ error: 'event (text), args (array) and repeat (a count) expected' });
      return;
    }
    const sockets = requireTargets(req, res);
    if (sockets.length === 0) return;
    if (!ack) {
      // "repeat": a burst of the same event, for the client's bounds.
      for (let i = 0; i < repeat; i += 1) for (const socket of sockets) socket.emit(event, ...args);
      res.json({ sent: sockets.length });
      return;
    }
    const socket = sockets[sockets.length - 1];
    socket.timeout(timeoutMs).emit(event, ...args, (err, ...reply) => {
      if (err) {
        res.json({ acked: false });
        return;
      }
      ctx.record.acks.push({ at: Date.now(), socket: socket.id, event, args: reply });
      res.json({ acked: true, args: reply });
    });
  });

  // {"frame": text, "level": "engine" | "socketio", "fill"?: n, "socket"?}: sends a frame as
  // it stands, for malformed input. "socketio" wraps it in an Engine.IO message packet. With
  // "fill", the first "%FILL%" of the frame becomes n times "x" (frames too large to post).
  router.post('/raw', (req, res) => {
    const { frame: given, level = 'socketio', fill } = req.body || {};
    if (typeof given !== 'string' || (fill !== undefined && !(Number.isInteger(fill) && fill >= 0))) {
      res.status(400).json({ error: 'frame (text) and fill (a count) expected' });
      return;
    }
    const frame = fill === undefined ? given : given.replace('%FILL%', 'x'.repeat(fill));
    const sockets = requireTargets(req, res);
    for (const socket of sockets) {
      if (level === 'engine') socket.conn.transport.socket.send(frame);
      else socket.conn.write(frame);
    }
    if (sockets.length) res.json({ sent: sockets.length });
  });

  // {"socket"?, "mode": "terminate" | "close"}: drops the transport under the client,
  // which sees a lost connection (no socket.io disconnect packet).
  router.post('/drop', (req, res) => {
    const { mode = 'terminate' } = req.body || {};
    const sockets = requireTargets(req, res);
    for (const socket of sockets) {
      if (mode === 'close') socket.conn.close();
      else socket.conn.transport.socket.terminate();
    }
    if (sockets.length) res.json({ dropped: sockets.length });
  });

  // {"socket"?}: a server-side disconnect; the client must not reconnect.
  router.post('/disconnect', (req, res) => {
    const sockets = requireTargets(req, res);
    for (const socket of sockets) socket.disconnect(true);
    if (sockets.length) res.json({ disconnected: sockets.length });
  });

  // {"refuse": bool}: while set, new connections fail at the handshake (the client keeps
  // trying); live ones stay.
  router.post('/refuse', (req, res) => {
    ctx.refuseConnections = Boolean(req.body && req.body.refuse);
    res.json({ refuse: ctx.refuseConnections });
  });

  // {"paused": bool, "socket"?}: stops (or restarts) the heartbeat of live connections.
  // While paused the server neither pings nor times the client out, so the line goes silent.
  router.post('/pings', (req, res) => {
    const paused = Boolean(req.body && req.body.paused);
    const sockets = requireTargets(req, res);
    for (const socket of sockets) {
      const conn = socket.conn;
      clearTimeout(conn.pingIntervalTimer);
      clearTimeout(conn.pingTimeoutTimer);
      conn.pingTimeoutTimer = null;
      if (!paused) conn.schedulePing();
    }
    if (sockets.length) res.json({ paused, sockets: sockets.length });
  });

  // {"listening": false, "abrupt"?: bool}: the live room's media server goes away, telling its
  // participants (or, abrupt, as a lost network would: their connections just end);
  // {"listening": true}: it comes back on the same port.
  router.post('/media', async (req, res) => {
    const { listening, abrupt } = req.body || {};
    const media = ctx.media;
    if (!media.url) return res.status(409).json({ error: 'the media server never listened' });
    const { hostname, port } = new URL(media.url);
    if (listening === true) {
      if (media.server && media.server.listening) return res.json({ url: media.url });
      try {
        return res.json({ url: await media.listen(Number(port), hostname) });
      } catch (error) {
        return res.status(500).json({ error: error.message });
      }
    }
    if (listening !== false) return res.status(400).json({ error: 'listening must be true or false' });
    try {
      if (abrupt) {
        for (const room of media.rooms.values()) {
          for (const participant of room.participants.values()) participant.socket.terminate();
        }
      }
      media.close();
    } catch (error) {
      return res.status(500).json({ error: error.message });
    }
    return res.json({ stopped: true });
  });

  return router;
}

module.exports = { controlRouter, controlGuard, TOKEN_HEADER };
