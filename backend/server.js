'use strict';

// The Tervalin backend for one machine: the REST API and the socket.io server the client
// speaks, a stand-in for the game-search API, its data in a SQLite file. Tests start it with
// --control, which adds the HTTP control API under /_control and keeps the data in memory.
// The first line on stdout is the port; the second is the control API's token with --control,
// else the live-room media server's URL (empty when it has none). Everything else goes to stderr.
//
//   node server.js [--port N] [--host 127.0.0.1] [--db FILE|:memory:] [--seed] [--outbox FILE]
//                  [--public-url URL] [--session-days N] [--sign-in-attempts N]
//                  [--sign-in-address-attempts N] [--control] [--token T[=userId]]...
//                  [--ping-interval ms] [--ping-timeout ms] [--max-payload bytes]
//                  [--exit-on-stdin-close] [--media-port N] [--keep-alive-ms N]
//                  [--headers-timeout-ms N]
//
// The live room's stand-in media server (lib/media_server.js) listens on a free port of the same
// host, or on --media-port when that is free; /health names it, and GET /_control/media too.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const express = require('express');

const { openDatabase, dataDir } = require('./lib/db');
const { Store } = require('./lib/store');
const { errorHandler } = require('./lib/http');
const { Uploads, Outbox, uploadsHandler } = require('./lib/files');
const { Record } = require('./lib/record');
const { attachRealtime } = require('./lib/realtime');
const { controlRouter, controlGuard } = require('./lib/control');
const { attachChat, chatControlRouter, restRulesMiddleware } = require('./lib/chat');
const { attachSocial } = require('./lib/social_realtime');
const { attachRawg, rawgRouter } = require('./lib/rawg');
const { accountRouter } = require('./lib/routes/account');
const { matchRouter } = require('./lib/routes/matches');
const { socialRouter } = require('./lib/routes/social');
const { seed } = require('./lib/seed');
const { SignInLimiter } = require('./lib/limits');
const { proofKey, proofOf, NONCE } = require('./lib/proof');
const { MediaServer } = require('./lib/media_server');

function parseArgs(argv, env) {
  const options = {
    port: 0,
    host: '127.0.0.1',
    tokens: [],
    pingInterval: 25000,
    pingTimeout: 20000,
    maxPayload: 1000000,
    exitOnStdinClose: false,
    control: false,
    db: null,
    seed: false,
    outbox: null,
    publicUrl: null, // the URL other clients reach this backend at; http://host:port without it
    sessionDays: 30, // how long a session token lasts
    signInAttempts: 10, // failed sign-ins of one account in 15 minutes before it waits
    signInAddressAttempts: 100, // failed sign-ins from one address in 15 minutes before it waits
    mediaPort: 0, // the media server's port; 0 takes a free one
    keepAliveMs: 5000, // how long an idle connection stays open
    headersTimeoutMs: 60000, // how long a request's headers may take to arrive
  };
  const numbers = { '--port': 'port', '--ping-interval': 'pingInterval', '--ping-timeout': 'pingTimeout',
    '--max-payload': 'maxPayload', '--session-days': 'sessionDays', '--sign-in-attempts': 'signInAttempts',
    '--sign-in-address-attempts': 'signInAddressAttempts', '--media-port': 'mediaPort',
    '--keep-alive-ms': 'keepAliveMs', '--headers-timeout-ms': 'headersTimeoutMs' };
  const texts = { '--host': 'host', '--db': 'db', '--outbox': 'outbox', '--public-url': 'publicUrl' };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (arg in numbers) {
      const value = Number(argv[++i]);
      if (!Number.isInteger(value) || value < 0) throw new Error(`${arg} needs a whole number`);
      options[numbers[arg]] = value;
    } else if (arg in texts) {
      const value = argv[++i];
      if (!value) throw new Error(`${arg} needs a value`);
      options[texts[arg]] = value;
    } else if (arg === '--token') {
      options.tokens.push(argv[++i]);
    } else if (arg === '--exit-on-stdin-close') {
      options.exitOnStdinClose = true;
    } else if (arg === '--control') {
      options.control = true;
    } else if (arg === '--seed') {
      options.seed = true;
    } else {
      throw new Error(`unknown argument ${arg}`);
    }
  }
  if (options.publicUrl) {
    let url;
    try {
      url = new URL(options.publicUrl);
    } catch {
      url = null;
    }
    if (!url || !['http:', 'https:'].includes(url.protocol) || url.search || url.hash) {
      throw new Error('--public-url needs an http or https URL');
    }
    options.publicUrl = url.href.replace(/\/+$/, '');
  }
  for (const [flag, key] of [['--session-days', 'sessionDays'], ['--sign-in-attempts', 'signInAttempts'],
    ['--sign-in-address-attempts', 'signInAddressAttempts']]) {
    if (options[key] < 1) throw new Error(`${flag} needs at least 1`);
  }
  if (options.keepAliveMs < 1 || options.keepAliveMs >= options.headersTimeoutMs) {
    throw new Error('--keep-alive-ms needs at least 1 and less than --headers-timeout-ms');
  }
  if (options.tokens.length > 0 && !options.control) throw new Error('--token needs --control');
  if (options.control && options.tokens.length === 0) options.tokens.push('test-token');

  // Tests never touch the user's data.
  if (!options.db) options.db = options.control ? ':memory:' : path.join(dataDir(), 'backend.sqlite');
  if (!options.outbox && options.db !== ':memory:') options.outbox = path.join(dataDir(), 'outbox.jsonl');
  return options;
}

function createBackend(options, log = (line) => process.stderr.write(`${line}\n`)) {
  const tokens = new Map(options.tokens.map((t) => {
    const eq = t.indexOf('=');
    return eq < 0 ? [t, null] : [t.slice(0, eq), t.slice(eq + 1)];
  }));
  const db = openDatabase(options.db);
  const store = new Store(db, { sessionDays: options.sessionDays });
  const uploadsDir = options.db === ':memory:'
    ? fs.mkdtempSync(path.join(os.tmpdir(), 'tervalin-backend-'))
    : path.join(path.dirname(options.db), 'uploads');

  // Shared by every module; each takes what it needs and adds its own state.
  const ctx = {
    options,
    control: options.control,
    // The control API's token, made anew for every run and handed to whoever started it.
    controlToken: options.control ? (options.controlToken || crypto.randomBytes(32).toString('hex')) : null,
    log,
    db,
    store,
    secret: crypto.randomBytes(16).toString('hex'),
    uploads: new Uploads(uploadsDir),
    outbox: new Outbox(options.outbox, log),
    tokens,
    initialTokens: new Map(tokens),
    signIns: new SignInLimiter({ perAccount: options.signInAttempts, perAddress: options.signInAddressAttempts }),
    record: new Record(options.control),
    ackRules: new Map(),
    // Client events whose handler gives the acknowledgement itself (it carries an answer),
    // unless a test's ack rule speaks for them.
    answeredByHandler: new Set(),
    sockets: new Map(),
    connectionHooks: [],
    resetHooks: [],
    refuseConnections: false,
    io: null,
    media: new MediaServer(),
  };
  // A session token (a test's own tokens too, with the control API on), or with `allowReset`
  // a reset link's token.
  ctx.resolveToken = (token, { allowReset = false } = {}) => {
    if (ctx.control && ctx.tokens.has(token)) return { userId: ctx.tokens.get(token), kind: 'session' };
    const found = store.tokenOwner(token);
    if (!found || (found.kind === 'reset' && !allowReset) || !store.userRow(found.userId)) return null;
    return found;
  };
  ctx.emitTo = (userId, event, ...args) => {
    for (const socket of ctx.sockets.values()) if (socket.data.userId === userId) socket.emit(event, ...args);
  };
  // The media server asks the backend's data whether a token's holder still has the room.
  ctx.media.mayJoin = (userId, matchId) => store.mayUseRoom(userId, matchId);
  ctx.disconnectUser = (userId) => {
    for (const socket of ctx.sockets.values()) if (socket.data.userId === userId) socket.disconnect(true);
  };

  ctx.rawg = attachRawg(ctx);
  if (options.seed) seed(ctx);

  const app = express();
  app.disable('x-powered-by');
  app.set('query parser', 'simple');
  app.use(express.json({ limit: '1mb' }));
  const chatSide = attachChat(ctx);
  ctx.social = attachSocial(ctx);
  if (ctx.control) {
    app.use('/_control', controlGuard(ctx));
    app.get('/_control/media', (req, res) => res.json({ url: ctx.media.url }));
    app.use('/_control/chat', chatControlRouter(ctx, chatSide));
    app.use('/_control', controlRouter(ctx));
    app.use(restRulesMiddleware(ctx, chatSide));
  }
  // With a nonce, the proof that this is the user's own backend (lib/proof.js), for the port the
  // question came in on. Only a backend of the user's data has a key: tests keep out of the
  // user's folders.
  const key = ctx.control || options.db === ':memory:' ? null : proofKey({ create: true, log });
  app.get('/health', (req, res) => {
    const { nonce } = req.query;
    const proof = key && typeof nonce === 'string' && NONCE.test(nonce) ? proofOf(key, nonce, req.socket.localPort) : undefined;
    // The media server's address goes with the proof: the run command hands it to the client.
    res.json({ ok: true, name: 'tervalin-backend', proof, media: ctx.media.url });
  });
  app.use('/uploads', uploadsHandler(uploadsDir));
  app.use(rawgRouter(ctx));
  app.use(accountRouter(ctx));
  app.use(matchRouter(ctx));
  app.use(socialRouter(ctx));
  app.use((req, res) => res.status(404).json({ error: true, message: 'NOT_FOUND' }));
  app.use(errorHandler(log));

  const server = http.createServer({
    keepAliveTimeout: options.keepAliveMs,
    headersTimeout: options.headersTimeoutMs,
    // The headers timeout is checked this often.
    connectionsCheckingInterval: Math.min(30000, Math.max(10, Math.floor(options.headersTimeoutMs / 4))),
  }, app);
  // A connection that has not brought a byte when the keep-alive is up is closed without a word,
  // as one is after its last answer. Left to the headers timeout, Node writes "408 Request
  // Timeout" on it; a client that opened it as a spare (Qt does, for bursts of requests) finds
  // those bytes waiting there and takes them for the answer to the next request it sends on it.
  server.on('connection', (socket) => {
    const idle = setTimeout(() => {
      if (socket.bytesRead === 0) socket.destroy();
    }, options.keepAliveMs);
    idle.unref();
    socket.once('close', () => clearTimeout(idle));
  });
  attachRealtime(server, ctx);

  const close = () => new Promise((resolve) => {
    ctx.media.close();
    ctx.social.stop();
    ctx.io.close();
    server.close(() => {
      db.close();
      if (options.db === ':memory:') fs.rmSync(uploadsDir, { recursive: true, force: true });
      resolve();
    });
  });

  const listenApi = () => new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port, options.host, () => {
      const { port } = server.address();
      // Stored links (uploads, covers) start with this, never with what a request's Host says.
      const host = options.host.includes(':') ? `[${options.host}]` : options.host;
      store.publicUrl = options.publicUrl || `http://${host}:${port}`;
      resolve(port);
    });
  });
  // A media port someone else holds is left to them: the media server takes a free one, and
  // whoever hands clients its address asks for it. Without any, the backend still serves
  // everything else and says so; its media URL is then null.
  const listenMedia = async () => {
    try {
      return await ctx.media.listen(options.mediaPort, options.host);
    } catch (e) {
      if (options.mediaPort === 0 || e.code !== 'EADDRINUSE') throw e;
      const url = await ctx.media.listen(0, options.host);
      log(`tervalin-backend: the live-room media server's port ${options.host}:${options.mediaPort} is taken; it took ${url}`);
      return url;
    }
  };
  const listen = async () => {
    const port = await listenApi();
    try {
      const url = await listenMedia();
      log(`tervalin-backend: live-room media server on ${url}`);
    } catch (e) {
      log(`tervalin-backend: the live-room media server cannot listen on ${options.host}:${options.mediaPort}: ${e.message}`);
    }
    return port;
  };

  return { ctx, app, server, listen, close };
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2), process.env);
  } catch (e) {
    process.stderr.write(`tervalin-backend: ${e.message}\n`);
    process.exit(2);
  }
  const backend = createBackend(options);
  let port;
  try {
    port = await backend.listen();
  } catch (e) {
    process.stderr.write(`tervalin-backend: cannot listen on ${options.host}:${options.port}: ${e.message}\n`);
    process.exit(1);
  }
  // With the control API on, the second line is its token: only the process that started
  // this one reads it. Without, it is the media server's address, for the client's configuration.
  process.stdout.write(`${port}\n${options.control ? backend.ctx.controlToken : backend.ctx.media.url || ''}\n`);
  if (!options.control) {
    process.stderr.write(`tervalin-backend: http://${options.host}:${port}, data in ${options.db}`
      + `${options.outbox ? `, mail in ${options.outbox}` : ''}\n`);
  }

  const stop = () => {
    setTimeout(() => process.exit(0), 2000).unref(); // a client that holds its connection open
    backend.close().then(() => process.exit(0));
  };
  // Started by a test: when the test process goes away, so do we.
  if (options.exitOnStdinClose) {
    process.stdin.on('end', () => process.exit(0));
    process.stdin.on('error', () => process.exit(0));
    process.stdin.resume();
  }
  process.on('SIGTERM', () => (options.control ? process.exit(0) : stop()));
  process.on('SIGINT', stop);
}

if (require.main === module) main();

module.exports = { createBackend, parseArgs };
