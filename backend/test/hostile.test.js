'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const Database = require('better-sqlite3');
const { describe, it, before, after } = require('node:test');
const { startBackend, nextEvent, multipartBody } = require('./helpers');
const { openDatabase } = require('../lib/db');
const { Store } = require('../lib/store');
const { parseArgs } = require('../server');
const { sha256 } = require('../lib/http');

const settle = (ms = 150) => new Promise((resolve) => setTimeout(resolve, ms));

// A request as any local process could send it: every header its own, Host included.
const rawRequest = (url, method, path, headers, body) => new Promise((resolve, reject) => {
  const { port } = new URL(url);
  const req = http.request({ host: '127.0.0.1', port, method, path, headers, setHost: false }, (res) => {
    const chunks = [];
    res.on('data', (c) => chunks.push(c));
    res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
  });
  req.on('error', reject);
  req.end(body);
});

// What one signed-in user may do to another's messages: Ann and Ben are partners who chat,
// Eve chats with Cid and is in no conversation of theirs.
describe('access checks of the chat', () => {
  let b;
  let w;
  before(async () => {
    b = await startBackend();
    const [ann, ben, eve, cid] = [await b.signUp('ann'), await b.signUp('ben'), await b.signUp('eve'), await b.signUp('cid')];
    const { store } = b.ctx;
    const annBen = store.createFriendship(ann.id, ben.id).id;
    const eveCid = store.createFriendship(eve.id, cid.id).id;
    const annSocket = await b.connect(ann.token);
    const confirmed = nextEvent(annSocket, 'chat:sended_message');
    annSocket.emit('chat:message', { id: 'ann-private-1', conversation: annBen, content: 'my door code is 4711', type: 0 });
    const { message } = await confirmed;
    w = { ann, ben, eve, cid, annBen, eveCid, annSocket, message, eveSocket: await b.connect(eve.token) };
  });
  after(() => b.close());

  const ATTACKS = [
    ['a client id replayed in the attacker\'s own conversation gives back only the attacker\'s message', async () => {
      const confirmed = nextEvent(w.eveSocket, 'chat:sended_message');
      w.eveSocket.emit('chat:message', { id: 'ann-private-1', conversation: w.eveCid, content: 'hello cid', type: 0 });
      const { uid, message } = await confirmed;
      assert.equal(uid, 'ann-private-1');
      assert.deepEqual([message.content, message.creator, message.conversation], ['hello cid', w.eve.id, w.eveCid]);
      assert.notEqual(message.id, w.message.id);
    }],
    ['a client id replayed in the owner\'s conversation by a non-member is dropped', async () => {
      let answered = null;
      w.eveSocket.once('chat:sended_message', (reply) => { answered = reply; });
      w.eveSocket.emit('chat:message', { id: 'ann-private-1', conversation: w.annBen, content: 'x', type: 0 });
      await settle();
      assert.equal(answered, null);
    }],
    ['a non-member cannot set the status of a message', async () => {
      let told = null;
      w.annSocket.once('chat:message_recipient_update', (update) => { told = update; });
      w.eveSocket.emit('chat:update_recipient_status', { id: w.message.id, status: 3 });
      await settle();
      assert.equal(told, null);
      assert.equal(b.ctx.store.messageRow(w.message.id).status, 0);
    }],
    ['the author cannot set the status of their own message', async () => {
      w.annSocket.emit('chat:update_recipient_status', { id: w.message.id, status: 2 });
      await settle();
      assert.equal(b.ctx.store.messageRow(w.message.id).status, 0);
    }],
  ];
  for (const [name, attack] of ATTACKS) it(name, attack);

  it('a member who is not the author still sets the status', async () => {
    const benSocket = await b.connect(w.ben.token);
    const told = nextEvent(w.annSocket, 'chat:message_recipient_update');
    benSocket.emit('chat:update_recipient_status', { id: w.message.id, status: 2 });
    assert.deepEqual(await told, { id: w.message.id, status: 2 });
  });
});

describe('a store made before client ids were scoped', () => {
  it('keeps its messages and lets two authors use the same client id', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tervalin-backend-old-'));
    try {
      const file = path.join(dir, 'backend.sqlite');
      const old = new Database(file);
      old.exec(`CREATE TABLE messages (id TEXT PRIMARY KEY, client_id TEXT UNIQUE, conversation TEXT NOT NULL,
        creator TEXT, content TEXT NOT NULL, type INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 0,
        date TEXT NOT NULL, date_ms INTEGER NOT NULL);
        INSERT INTO messages VALUES ('m1', 'c-1', 'conv', 'ann', 'kept', 0, 2, '2026-01-01T00:00:00.000Z', 1);`);
      old.close();
      const db = openDatabase(file);
      const store = new Store(db);
      assert.equal(store.messageByClientId('c-1', 'conv', 'ann').content, 'kept');
      store.saveMessage({ clientId: 'c-1', conversation: 'other', creator: 'eve', content: 'mine' });
      assert.equal(store.messageByClientId('c-1', 'other', 'eve').content, 'mine');
      assert.throws(() => store.saveMessage({ clientId: 'c-1', conversation: 'conv', creator: 'ann', content: 'again' }));
      db.close();
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

// The control API hands out session tokens and reset links and resets the data: only the
// process that started the backend may call it.
describe('the control API', () => {
  let b;
  let host;
  let token;
  before(async () => {
    b = await startBackend(['--control']);
    token = b.ctx.controlToken;
    host = `127.0.0.1:${new URL(b.url).port}`;
    await b.signUp('kept');
  });
  after(() => b.close());

  const json = 'application/json';
  const REQUESTS = [
    ['no token', 'GET', () => ({ host, 'content-type': json }), 401],
    ['another token', 'GET', () => ({ host, 'content-type': json, 'x-tervalin-control': 'f'.repeat(64) }), 401],
    ['the token as a session token', 'GET', () => ({ host, 'content-type': json, authorization: `Bearer ${token}` }), 401],
    ['a host of another name', 'GET', () => ({ host: `evil.example:${host.split(':')[1]}`, 'content-type': json,
      'x-tervalin-control': token }), 403],
    ['a name that starts like a loopback address', 'GET', () => ({ host: '127.0.0.1.evil.example', 'content-type': json,
      'x-tervalin-control': token }), 403],
    ['no host (refused by the HTTP server itself)', 'GET', () => ({ 'content-type': json, 'x-tervalin-control': token }), 400],
    ['no content type', 'GET', () => ({ host, 'x-tervalin-control': token }), 415],
    ['a text/plain post, as a web page sends without asking', 'POST', () => ({ host, 'content-type': 'text/plain',
      'x-tervalin-control': token }), 415],
    ['a form post', 'POST', () => ({ host, 'content-type': 'application/x-www-form-urlencoded', 'x-tervalin-control': token }),
      415],
    ['the token, a loopback host and JSON', 'GET', () => ({ host, 'content-type': json, 'x-tervalin-control': token }), 200],
    ['localhost', 'GET', () => ({ host: `localhost:${host.split(':')[1]}`, 'content-type': 'application/json; charset=utf-8',
      'x-tervalin-control': token }), 200],
    ['the IPv6 loopback', 'GET', () => ({ host: `[::1]:${host.split(':')[1]}`, 'content-type': json,
      'x-tervalin-control': token }), 200],
  ];
  for (const [name, method, headers, status] of REQUESTS) {
    it(`${name}: ${status}`, async () => {
      const path = method === 'GET' ? '/_control/record' : '/_control/reset';
      const res = await rawRequest(b.url, method, path, headers(), method === 'POST' ? '{}' : undefined);
      assert.equal(res.status, status, res.body);
      if (status !== 200) assert.doesNotMatch(res.body, /handshakes|requests/);
    });
  }

  it('a refused reset leaves the data', async () => {
    assert.equal(b.ctx.store.userByLogin('kept').username, 'kept');
  });

  it('is turned on by --control only, with a token of its own for each run', async () => {
    assert.equal(parseArgs([], { TERVALIN_BACKEND_CONTROL: '1' }).control, false);
    const other = await startBackend(['--control']);
    try {
      assert.match(token, /^[0-9a-f]{64}$/);
      assert.notEqual(other.ctx.controlToken, token);
    } finally {
      await other.close();
    }
  });

  it('hands its token to the process that started it, on the second line of its output', async () => {
    const child = spawn(process.execPath, [path.join(__dirname, '..', 'server.js'), '--control', '--exit-on-stdin-close'],
      { stdio: ['pipe', 'pipe', 'ignore'] });
    try {
      let out = '';
      await new Promise((resolve, reject) => {
        setTimeout(() => reject(new Error(`no token line: ${JSON.stringify(out)}`)), 20000).unref();
        child.stdout.on('data', (chunk) => {
          out += chunk;
          if (out.split('\n').length > 2) resolve();
        });
        child.once('exit', () => reject(new Error(`the backend ended: ${out}`)));
      });
      const [port, given] = out.split('\n');
      const url = `http://127.0.0.1:${port}`;
      const ok = await fetch(`${url}/_control/health`, { headers: { 'x-tervalin-control': given, 'content-type': json } });
      assert.equal(ok.status, 200);
      assert.equal((await fetch(`${url}/_control/health`, { headers: { 'content-type': json } })).status, 401);
    } finally {
      child.kill();
    }
  });
});

// Links the backend stores are read by other clients: a request's Host header never makes them.
describe('stored links', () => {
  const PNG = Buffer.from('89504e470d0a1a0a', 'hex');
  const UPLOADS = [
    ['an avatar', '/user/update-img', () => multipartBody({}, { image: { name: 'me.png', data: PNG } }),
      (reply) => reply.image, (b, user) => b.ctx.store.userRow(user.id).image],
    ['a bug report\'s picture', '/reports/create-bug-report', () => multipartBody({ type: '0',
      description: 'it crashed on start' }, { media: { name: 'shot.png', data: PNG } }),
    (reply) => reply.media, (b) => b.ctx.store.reports().at(-1).media],
  ];
  for (const [name, route, form, replied, stored] of UPLOADS) {
    for (const [how, args, base] of [['the backend\'s own address', [], (b) => b.url],
      ['the configured public URL', ['--public-url', 'https://pictures.example.test/tervalin/'],
        () => 'https://pictures.example.test/tervalin']]) {
      it(`${name} sent with a forged Host is stored under ${how}`, async () => {
        const b = await startBackend(args);
        try {
          const user = await b.signUp('uploader');
          const { raw, headers } = form();
          const res = await rawRequest(b.url, 'POST', route, { ...headers, host: 'evil.example',
            authorization: `Bearer ${user.token}`, 'content-length': raw.length }, raw);
          assert.ok(res.status === 200 || res.status === 201, res.body);
          const prefix = `${base(b)}/uploads/`;
          assert.ok(replied(JSON.parse(res.body)).startsWith(prefix), res.body);
          assert.ok(stored(b, user).startsWith(prefix), stored(b, user));
        } finally {
          await b.close();
        }
      });
    }
  }

  it('a public URL that is not http or https is refused', () => {
    for (const url of ['javascript:alert(1)', 'ftp://x.test', 'not a url', 'http://x.test/?q=1']) {
      assert.throws(() => parseArgs(['--public-url', url], {}), /--public-url/, url);
    }
  });
});

describe('session tokens', () => {
  const DAY = 24 * 60 * 60 * 1000;
  const expiryOf = (b, token) => b.ctx.db.prepare('SELECT expires_at FROM tokens WHERE token = ?').get(sha256(token)).expires_at;

  it('a password reset ends every other session and reset link of the account', async () => {
    const b = await startBackend();
    try {
      const signedUp = await b.signUp('reset');
      const signIn = await b.call('POST', '/auth/sign-in', { body: { username: 'reset', password: 'secret-1' } });
      const socket = await b.connect(signedUp.token);
      const links = [];
      for (let i = 0; i < 2; i += 1) {
        await b.call('POST', '/auth/recover-password-email', { body: { email: 'reset@example.test' } });
        links.push(b.ctx.outbox.sent.at(-1).link.split('/').pop());
      }
      const dropped = nextEvent(socket, 'disconnect');
      const updated = await b.call('PATCH', '/auth/update-password', { token: links[0], body: { password: 'secret-2' } });
      assert.equal(updated.status, 200);
      assert.equal((await dropped)[0], 'io server disconnect');
      for (const old of [signedUp.token, signIn.body.token]) {
        assert.equal((await b.call('GET', '/user/info', { token: old })).status, 401);
      }
      assert.equal((await b.call('PATCH', '/auth/update-password', { token: links[1], body: { password: 'secret-3' } })).status,
        401);
      await assert.rejects(b.connect(signedUp.token), /unauthorized/);
      assert.equal((await b.call('GET', '/user/info', { token: updated.body.token })).status, 200);
    } finally {
      await b.close();
    }
  });

  for (const [args, days] of [[[], 30], [['--session-days', '2'], 2]]) {
    it(`a session lasts ${days} days${args.length ? ' when configured so' : ''}, then is refused`, async () => {
      const b = await startBackend(args);
      try {
        const { token } = await b.signUp('lasting');
        const expires = expiryOf(b, token);
        assert.ok(Math.abs(expires - (Date.now() + days * DAY)) < 60000, `expires ${new Date(expires).toISOString()}`);
        b.ctx.db.prepare('UPDATE tokens SET expires_at = ? WHERE token = ?').run(Date.now() - 1, sha256(token));
        assert.equal((await b.call('GET', '/user/info', { token })).status, 401);
        await assert.rejects(b.connect(token), /unauthorized/);
      } finally {
        await b.close();
      }
    });
  }

  it('a session of a store made before sessions expired gets its days from now', () => {
    const db = openDatabase(':memory:');
    db.prepare(`INSERT INTO users (id, name, username, email, password, created_at)
      VALUES ('u1', 'U', 'u', 'u@example.test', 'x', '2026-01-01')`).run();
    db.prepare("INSERT INTO tokens (token, user_id, kind, expires_at) VALUES ('h', 'u1', 'session', NULL)").run();
    new Store(db, { sessionDays: 30 });
    const { expires_at: expires } = db.prepare("SELECT expires_at FROM tokens WHERE token = 'h'").get();
    assert.ok(Math.abs(expires - (Date.now() + 30 * DAY)) < 60000);
    db.close();
  });
});

describe('report attachments', () => {
  let b;
  let token;
  before(async () => {
    b = await startBackend();
    ({ token } = await b.signUp('reporter'));
  });
  after(() => b.close());

  const HTML = Buffer.from('<html><script>alert(document.cookie)</script></html>');
  const SERVED = [
    ['a PNG picture', 'shot.png', 'image/png', null],
    ['a JPEG picture', 'shot.JPG', 'image/jpeg', null],
    ['an HTML page', 'page.html', 'application/octet-stream', 'attachment'],
    ['an SVG drawing', 'drawing.svg', 'application/octet-stream', 'attachment'],
    ['a text file', 'log.txt', 'application/octet-stream', 'attachment'],
    ['a file without an extension', 'trace', 'application/octet-stream', 'attachment'],
  ];
  for (const [name, file, type, disposition] of SERVED) {
    it(`${name} is served as ${type}${disposition ? ', a download' : ''}, never sniffed`, async () => {
      const form = multipartBody({ type: '0', description: 'see the attachment' }, { media: { name: file, data: HTML } });
      const sent = await b.call('POST', '/reports/create-bug-report', { token, raw: form.raw, headers: form.headers });
      assert.equal(sent.status, 201, JSON.stringify(sent.body));
      const res = await fetch(sent.body.media);
      assert.equal(res.status, 200);
      assert.equal(res.headers.get('content-type'), type);
      assert.equal(res.headers.get('content-disposition'), disposition);
      assert.equal(res.headers.get('x-content-type-options'), 'nosniff');
      assert.ok(Buffer.from(await res.arrayBuffer()).equals(HTML));
    });
  }
});

// The client's forms stop at these lengths; the backend keeps nothing longer, from any client.
describe('field lengths', () => {
  let b;
  let w;
  let serial = 0;
  before(async () => {
    b = await startBackend();
    const ann = await b.signUp('ann');
    const ben = await b.signUp('ben');
    await b.signUp('cid'); // sets a new password, which ends cid's sessions
    const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Doubles', description: '',
      date: '2030-01-01T20:00:00.000Z', inviteds: [], game: 1003, platform: 4, duration: 30, lanEnabled: false } });
    w = { ann, ben, match: created.body._id };
  });
  after(() => b.close());

  const x = (n) => 'x'.repeat(n);
  const unique = () => `u${++serial}`.padEnd(5, '0');
  const signUp = (fields) => () => ({ name: 'Name', username: unique(), email: `${unique()}@example.test`,
    password: 'secret-1', platforms: [], ...fields });
  const match = (fields) => () => ({ title: 'Title', description: '', date: '2030-01-01T20:00:00.000Z', inviteds: [],
    game: 1003, platform: 4, duration: 30, lanEnabled: false, ...fields });
  const edit = (fields) => () => ({ title: 'Title', description: '', date: Date.parse('2030-01-01T20:00:00Z'), ...fields });
  const report = (description) => () => multipartBody({ type: '0', to: w.ben.id, description }, {});
  const bugReport = (description) => () => multipartBody({ type: '0', description },
    { media: { name: 'shot.png', data: Buffer.from('png') } });
  const reset = async () => {
    await b.call('POST', '/auth/recover-password-email', { body: { email: 'cid@example.test' } });
    return b.ctx.outbox.sent.at(-1).link.split('/').pop();
  };

  // [field, method, path, token, longest accepted, one too long]
  const FIELDS = [
    ['sign-up name', 'POST', '/auth/sign-up', null, signUp({ name: x(20) }), signUp({ name: x(21) })],
    ['sign-up name of 900,000 characters', 'POST', '/auth/sign-up', null, null, signUp({ name: x(900000) })],
    ['sign-up username', 'POST', '/auth/sign-up', null, () => signUp({ username: `${unique()}${x(15)}` })(),
      () => signUp({ username: `${unique()}${x(16)}` })()],
    ['sign-up e-mail', 'POST', '/auth/sign-up', null, () => signUp({ email: `${unique()}${x(236)}@example.test` })(),
      () => signUp({ email: `${unique()}${x(237)}@example.test` })()],
    ['sign-up password', 'POST', '/auth/sign-up', null, signUp({ password: x(40) }), signUp({ password: x(41) })],
    ['sign-in password', 'POST', '/auth/sign-in', null, null, () => ({ username: 'ann', password: x(41) })],
    ['sign-in login', 'POST', '/auth/sign-in', null, null, () => ({ username: `${x(243)}@example.test`, password: 'x' })],
    ['profile name', 'PUT', '/user/update', 'ann', () => ({ name: x(20) }), () => ({ name: x(21) })],
    ['profile username', 'PUT', '/user/update', 'ann', () => ({ username: `ann${x(29)}` }), () => ({ username: `ann${x(30)}` })],
    ['profile e-mail', 'PUT', '/user/update', 'ann', () => ({ email: `${x(241)}@example.test` }),
      () => ({ email: `${x(242)}@example.test` })],
    ['new password', 'PATCH', '/auth/update-password', reset, () => ({ password: x(40) }), () => ({ password: x(41) })],
    ['match title', 'POST', '/match/create', 'ann', match({ title: x(20) }), match({ title: x(21) })],
    ['match description', 'POST', '/match/create', 'ann', match({ description: x(100) }), match({ description: x(101) })],
    ['edited match title', 'PATCH', () => `/match/update/${w.match}`, 'ann', edit({ title: x(20) }), edit({ title: x(21) })],
    ['edited match description', 'PATCH', () => `/match/update/${w.match}`, 'ann', edit({ description: x(100) }),
      edit({ description: x(101) })],
    ['report description', 'POST', '/reports/create', 'ben', null, report(x(4001))],
    ['bug report description', 'POST', '/reports/create-bug-report', 'ann', bugReport(x(4000)), bugReport(x(4001))],
  ];
  const send = async (method, path, token, payload) => {
    const target = typeof path === 'function' ? path() : path;
    let bearer;
    if (typeof token === 'function') bearer = await token();
    else if (token) bearer = w[token].token;
    if (payload && payload.raw) return b.call(method, target, { token: bearer, raw: payload.raw, headers: payload.headers });
    return b.call(method, target, { token: bearer, body: payload });
  };
  for (const [field, method, path, token, longest, tooLong] of FIELDS) {
    it(`${field}: one character over the limit is refused${longest ? ', the limit is taken' : ''}`, async () => {
      const refused = await send(method, path, token, tooLong());
      assert.deepEqual([refused.status, refused.body], [400, { error: true, message: 'INVALID_BODY' }]);
      if (longest) {
        const taken = await send(method, path, token, longest());
        assert.ok(taken.status >= 200 && taken.status < 300, JSON.stringify(taken.body));
      }
    });
  }

  it('a chat message, its client id or its conversation over the limit is refused with its reason', async () => {
    const conversation = b.ctx.store.createFriendship(w.ann.id, w.ben.id).id;
    const socket = await b.connect(w.ann.token);
    const refused = (message) => ({ error: true, message });
    // [message, stored, acknowledgement]
    const MESSAGES = [
      [{ id: 'long-content', conversation, content: x(4001), type: 0 }, false, refused('MESSAGE_TOO_LONG')],
      [{ id: 'pasted', conversation, content: x(51394), type: 0 }, false, refused('MESSAGE_TOO_LONG')],
      [{ id: x(129), conversation, content: 'hi', type: 0 }, false, refused('INVALID_MESSAGE')],
      [{ id: 'long-conversation', conversation: conversation + x(120), content: 'hi', type: 0 }, false,
        refused('INVALID_MESSAGE')],
      [{ id: 'not-a-member', conversation: 'someone-elses', content: 'hi', type: 0 }, false, refused('NOT_A_MEMBER')],
      [{ id: 'longest-content', conversation, content: x(4000), type: 0 }, true, undefined],
    ];
    for (const [message, stored, expected] of MESSAGES) {
      const ack = await socket.timeout(3000).emitWithAck('chat:message', message);
      assert.deepEqual(ack, expected, message.id.slice(0, 20));
      const row = b.ctx.db.prepare('SELECT id FROM messages WHERE client_id = ?').get(message.id);
      assert.equal(Boolean(row), stored, message.id.slice(0, 20));
    }
  });
});

describe('sign-in attempts', () => {
  const signIn = (b, username, password) => b.call('POST', '/auth/sign-in', { body: { username, password } });

  it('an account that failed too often waits, even with its password, and others do not', async () => {
    const b = await startBackend(['--sign-in-attempts', '3']);
    try {
      await b.signUp('ann');
      await b.signUp('ben');
      for (let i = 0; i < 2; i += 1) assert.equal((await signIn(b, 'ann', 'wrong')).status, 401);
      // A success starts the count over.
      assert.equal((await signIn(b, 'ann', 'secret-1')).status, 200);
      for (let i = 0; i < 3; i += 1) assert.equal((await signIn(b, 'ANN', 'wrong')).status, 401);
      const refused = await b.call('POST', '/auth/sign-in', { body: { username: 'ann', password: 'secret-1' } });
      assert.deepEqual([refused.status, refused.body], [429, { error: true, message: 'TOO_MANY_ATTEMPTS' }]);
      assert.equal((await signIn(b, 'ben', 'secret-1')).status, 200);
    } finally {
      await b.close();
    }
  });

  it('an address that failed too often gives each account one try, whatever account it names', async () => {
    const b = await startBackend(['--sign-in-address-attempts', '3']);
    try {
      await b.signUp('cid');
      await b.signUp('dan');
      for (const name of ['nobody1', 'nobody2', 'nobody3']) assert.equal((await signIn(b, name, 'wrong')).status, 401);
      // Every local user comes from this address: one who has not failed still signs in.
      assert.equal((await signIn(b, 'cid', 'secret-1')).status, 200);
      // One who fails from it waits, even with the password.
      assert.equal((await signIn(b, 'dan', 'wrong')).status, 401);
      assert.equal((await signIn(b, 'dan', 'secret-1')).status, 429);
      for (const name of ['nobody1', 'nobody4']) {
        assert.equal((await signIn(b, name, 'wrong')).status, name === 'nobody1' ? 429 : 401);
      }
    } finally {
      await b.close();
    }
  });

  it('by default ten failures of an account are allowed, and the eleventh waits', async () => {
    const b = await startBackend();
    try {
      await b.signUp('dan');
      for (let i = 0; i < 10; i += 1) assert.equal((await signIn(b, 'dan', 'wrong')).status, 401);
      const res = await fetch(`${b.url}/auth/sign-in`, { method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ username: 'dan', password: 'secret-1' }) });
      assert.equal(res.status, 429);
      assert.ok(Number(res.headers.get('retry-after')) > 0);
    } finally {
      await b.close();
    }
  });
});
