'use strict';

const assert = require('node:assert/strict');
const http = require('http');
const { describe, it, before, after } = require('node:test');
const { startBackend, nextEvent } = require('./helpers');

const settle = (ms = 150) => new Promise((resolve) => setTimeout(resolve, ms));

// Ann and Ben were partners and wrote to each other; then the partnership ended. What they
// wrote stays theirs to read; nothing new goes into the old conversation.
describe('former partners', () => {
  let b;
  let w;
  before(async () => {
    b = await startBackend();
    const ann = await b.signUp('ann');
    const ben = await b.signUp('ben');
    const conversation = b.ctx.store.createFriendship(ann.id, ben.id).id;
    const annSocket = await b.connect(ann.token);
    const benSocket = await b.connect(ben.token);
    const sent = nextEvent(annSocket, 'chat:sended_message');
    annSocket.emit('chat:message', { id: 'before-1', conversation, content: 'see you', type: 0 });
    const { message } = await sent;
    const removed = nextEvent(benSocket, 'user:removed_partner');
    annSocket.emit('user:cancel_connection', ben.id);
    await removed;
    w = { ann, ben, conversation, annSocket, benSocket, message };
  });
  after(() => b.close());

  const stored = () => b.ctx.db.prepare('SELECT content, status FROM messages WHERE conversation = ? ORDER BY date_ms')
    .all(w.conversation);

  const REFUSED = [
    ['a new message from the one who ended it', () => w.annSocket, { id: 'after-ann', content: 'one more thing' }],
    ['a new message from the other one', () => w.benSocket, { id: 'after-ben', content: 'wait' }],
  ];
  for (const [what, socket, message] of REFUSED) {
    it(`${what} is neither stored, confirmed nor passed on`, async () => {
      let confirmed = null;
      let relayed = null;
      socket().once('chat:sended_message', (reply) => { confirmed = reply; });
      const other = socket() === w.annSocket ? w.benSocket : w.annSocket;
      other.once('chat:message', (m) => { relayed = m; });
      const answer = await socket().timeout(3000).emitWithAck('chat:message', { ...message, conversation: w.conversation, type: 0 });
      await settle();
      assert.deepEqual(answer, { error: true, message: 'CONVERSATION_ENDED' });
      assert.deepEqual([confirmed, relayed], [null, null]);
      assert.deepEqual(stored().map((m) => m.content), ['see you']);
    });
  }

  it('a status change of an old message is refused', async () => {
    w.benSocket.emit('chat:update_recipient_status', { id: w.message.id, status: 2 });
    await settle();
    assert.equal(stored()[0].status, 0);
  });

  it('a re-send of a message stored before the end is confirmed again, and stored once', async () => {
    const sent = nextEvent(w.annSocket, 'chat:sended_message');
    w.annSocket.emit('chat:message', { id: 'before-1', conversation: w.conversation, content: 'see you', type: 0 });
    assert.equal((await sent).message.id, w.message.id);
    assert.equal(stored().length, 1);
  });

  it('both still read the history, by page and by catch-up', async () => {
    for (const who of [w.ann, w.ben]) {
      const page = await b.call('POST', '/messages/chat', { token: who.token, body: { conversation: w.conversation } });
      assert.deepEqual([page.status, page.body.map((m) => m.content)], [200, ['see you']]);
      const caught = await b.call('GET', '/messages/sync-from?date=2000-01-01T00:00:00.000Z', { token: who.token });
      assert.deepEqual(caught.body.map((m) => m.content), ['see you']);
    }
  });

  it('partners again, they write in the conversation of their new friendship', async () => {
    const asked = nextEvent(w.benSocket, 'user:new_request_connection');
    w.annSocket.emit('user:request_connection', w.ben.id);
    await asked;
    const accepted = nextEvent(w.annSocket, 'user:request_accepted');
    w.benSocket.emit('user:accept_request', w.ann.id);
    const { friendship } = await accepted;
    assert.notEqual(friendship._id, w.conversation);
    const sent = nextEvent(w.annSocket, 'chat:sended_message');
    w.annSocket.emit('chat:message', { id: 'again-1', conversation: friendship._id, content: 'hello again', type: 0 });
    assert.equal((await sent).message.content, 'hello again');
  });
});

describe('sign-in limits', () => {
  // A sign-in sent from a loopback address of the caller's choice.
  const signInFrom = (b, localAddress, username, password) => new Promise((resolve, reject) => {
    const { port } = new URL(b.url);
    const body = JSON.stringify({ username, password });
    const req = http.request({ host: '127.0.0.1', port, method: 'POST', path: '/auth/sign-in', localAddress,
      headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body) } }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end(body);
  });

  it('the user name and the e-mail of an account count as one account', async () => {
    const b = await startBackend(['--sign-in-attempts', '4']);
    try {
      await b.signUp('ann');
      for (const login of ['ann', 'ann@example.test', 'ANN', 'Ann@Example.test']) {
        assert.equal(await signInFrom(b, '127.0.0.1', login, 'wrong'), 401, login);
      }
      for (const login of ['ann', 'ann@example.test']) {
        assert.equal(await signInFrom(b, '127.0.0.1', login, 'secret-1'), 429, login);
      }
    } finally {
      await b.close();
    }
  });

  it('another loopback address is the same address', async () => {
    const b = await startBackend(['--sign-in-address-attempts', '3']);
    try {
      await b.signUp('cid');
      for (const name of ['nobody1', 'nobody2', 'nobody3']) assert.equal(await signInFrom(b, '127.0.0.1', name, 'x'), 401);
      // cid fails once from 127.0.0.2: with an address of its own it would get its ten tries.
      assert.equal(await signInFrom(b, '127.0.0.2', 'cid', 'wrong'), 401);
      assert.equal(await signInFrom(b, '127.0.0.3', 'cid', 'secret-1'), 429);
    } finally {
      await b.close();
    }
  });
});

describe('invitations', () => {
  it('a match invites only those who take invitations from its owner', async () => {
    const b = await startBackend();
    try {
      const [ann, eve, pat, far, non] = [await b.signUp('ann'), await b.signUp('eve'), await b.signUp('pat'),
        await b.signUp('far'), await b.signUp('non')];
      b.ctx.store.createFriendship(ann.id, pat.id);
      // [who, availability]: everyone, partners (a partner of Ann's and not), no one.
      for (const [who, availability] of [[pat, 1], [far, 1], [non, 2]]) {
        assert.equal((await b.call('PUT', '/user/update', { token: who.token, body: { availability } })).status, 200);
      }
      const sockets = Object.fromEntries(await Promise.all([eve, pat, far, non].map(async (who) => {
        const socket = await b.connect(who.token);
        const invited = [];
        socket.on('match:invitation', (m) => invited.push(m.match));
        return [who.username, invited];
      })));
      const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Doubles', description: '',
        date: '2030-01-01T20:00:00.000Z', inviteds: [eve.id, pat.id, far.id, non.id], game: 1003, platform: 4,
        duration: 30, lanEnabled: false } });
      assert.equal(created.status, 201);
      assert.deepEqual(created.body.inviteds.sort(), [eve.id, pat.id].sort());
      await settle();
      for (const [who, invited] of [[eve, true], [pat, true], [far, false], [non, false]]) {
        const notices = (await b.call('GET', '/notifications', { token: who.token })).body.filter((n) => n.type === 2);
        assert.equal(notices.length, invited ? 1 : 0, who.username);
        assert.deepEqual(sockets[who.username], invited ? [created.body._id] : [], who.username);
      }
    } finally {
      await b.close();
    }
  });
});

describe('the chat send rate', () => {
  it('one sender\'s flood is cut to the rate; its next message once time has passed, and others, go through', async () => {
    const b = await startBackend();
    try {
      const [ann, ben] = [await b.signUp('ann'), await b.signUp('ben')];
      const conversation = b.ctx.store.createFriendship(ann.id, ben.id).id;
      let now = Date.parse('2030-01-01T00:00:00Z');
      b.ctx.chat.now = () => now;
      const annSocket = await b.connect(ann.token);
      const benSocket = await b.connect(ben.token);
      const count = () => b.ctx.db.prepare('SELECT COUNT(*) n FROM messages WHERE creator = ?').get(ann.id).n;
      for (let i = 0; i < 5000; i += 1) annSocket.emit('chat:message', { id: `flood-${i}`, conversation, content: 'x', type: 0 });
      // An acknowledged message after the flood: every one before it has been handled.
      const held = await annSocket.timeout(10000).emitWithAck('chat:message', { id: 'flood-last', conversation, content: 'x', type: 0 });
      assert.equal(count(), 100);
      // Its author is told, so it keeps the message and sends it again later.
      assert.deepEqual(held, { error: true, message: 'SEND_RATE' });
      // Another sender is not held back by Ann's flood.
      const benSent = nextEvent(benSocket, 'chat:sended_message');
      benSocket.emit('chat:message', { id: 'ben-1', conversation, content: 'calm down', type: 0 });
      assert.equal((await benSent).message.content, 'calm down');
      now += 1000;
      const sent = nextEvent(annSocket, 'chat:sended_message');
      annSocket.emit('chat:message', { id: 'later', conversation, content: 'sorry', type: 0 });
      assert.equal((await sent).message.content, 'sorry');
    } finally {
      await b.close();
    }
  });
});
