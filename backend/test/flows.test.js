'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend, nextEvent } = require('./helpers');

describe('accounts', () => {
  let b;
  before(async () => {
    b = await startBackend();
  });
  after(() => b.close());

  it('signs up, refuses a taken name or e-mail, signs in by name or e-mail', async () => {
    const ann = await b.signUp('ann');
    const CONFLICTS = [
      [{ username: 'ANN', email: 'other@example.test' }, 'USERNAME_IN_USE'],
      [{ username: 'other', email: 'Ann@Example.test' }, 'EMAIL_IN_USE'],
    ];
    for (const [fields, message] of CONFLICTS) {
      const res = await b.call('POST', '/auth/sign-up', { body: { name: 'x', password: 'secret-1', platforms: [], ...fields } });
      assert.deepEqual([res.status, res.body], [409, { error: true, message }]);
      const exists = await b.call('GET', `/user/user-exists/${fields.username}/${fields.email}`);
      assert.equal(exists.body.message, message);
    }
    for (const username of ['ann', 'ann@example.test']) {
      const res = await b.call('POST', '/auth/sign-in', { body: { username, password: 'secret-1' } });
      assert.equal(res.status, 200);
      assert.equal(res.body.user._id, ann.id);
      assert.notEqual(res.body.token, ann.token);
    }
    const wrong = await b.call('POST', '/auth/sign-in', { body: { username: 'ann', password: 'secret-2' } });
    assert.deepEqual([wrong.status, wrong.body], [401, { error: true, message: 'INVALID_CREDENTIALS' }]);
  });

  it('keeps only a salted scrypt hash of the password and a hash of each token', async () => {
    const { token, id } = await b.signUp('hashed');
    const row = b.ctx.db.prepare('SELECT password FROM users WHERE id = ?').get(id);
    assert.match(row.password, /^scrypt\$[0-9a-f]{32}\$[0-9a-f]{128}$/);
    assert.equal(b.ctx.db.prepare('SELECT COUNT(*) n FROM tokens WHERE token = ?').get(token).n, 0);
  });

  it('recovers a password through the link in the outbox, once', async () => {
    const { token: oldToken } = await b.signUp('forgetful');
    // An address no account has gets the answer a known one gets, and no mail.
    const mails = b.ctx.outbox.sent.length;
    const unknown = await b.call('POST', '/auth/recover-password-email', { body: { email: 'nobody@example.test' } });
    const byName = await b.call('POST', '/auth/recover-password-email', { body: { email: 'forgetful' } });
    assert.equal(b.ctx.outbox.sent.length, mails);

    const sent = await b.call('POST', '/auth/recover-password-email', { body: { email: 'forgetful@example.test' } });
    assert.equal(sent.status, 200);
    for (const other of [unknown, byName]) assert.deepEqual([other.status, other.body], [sent.status, sent.body]);
    const mail = b.ctx.outbox.sent.at(-1);
    assert.equal(mail.to, 'forgetful@example.test');
    const link = /^tervalin:\/\/auth\/recover-password-token\/([A-Za-z0-9_-]+)$/.exec(mail.link);
    assert.ok(link, mail.link);
    const reset = link[1];

    // The link's token reads whose link it is and sets the password, and nothing else.
    assert.equal((await b.call('GET', '/user/info', { token: reset })).body.username, 'forgetful');
    assert.equal((await b.call('GET', '/notifications', { token: reset })).status, 401);
    assert.equal((await b.call('PATCH', '/auth/update-password', { token: oldToken, body: { password: 'secret-9' } })).status, 401);
    const updated = await b.call('PATCH', '/auth/update-password', { token: reset, body: { password: 'secret-9' } });
    assert.equal(updated.status, 200);
    assert.equal(updated.body.user.username, 'forgetful');
    assert.equal((await b.call('GET', '/user/info', { token: updated.body.token })).status, 200);
    assert.equal((await b.call('PATCH', '/auth/update-password', { token: reset, body: { password: 'secret-8' } })).status, 401);
    const signIn = await b.call('POST', '/auth/sign-in', { body: { username: 'forgetful', password: 'secret-9' } });
    assert.equal(signIn.status, 200);
  });

  it('deletes an account only with its password', async () => {
    const { token } = await b.signUp('leaving');
    const wrong = await b.call('DELETE', '/super/user', { token, body: { password: 'nope' } });
    assert.deepEqual([wrong.status, wrong.body.message], [403, 'WRONG_PASSWORD']);
    assert.equal((await b.call('DELETE', '/super/user', { token, body: { password: 'secret-1' } })).body.ok, true);
    assert.equal((await b.call('GET', '/user/info', { token })).status, 401);
  });
});

describe('realtime', () => {
  let b;
  let ann;
  let ben;
  before(async () => {
    b = await startBackend();
    ann = await b.signUp('ann');
    ben = await b.signUp('ben');
  });
  after(() => b.close());

  it('refuses a handshake without a session token', async () => {
    await assert.rejects(b.connect('not-a-token'), /unauthorized/);
  });

  it('a connection request, accepted, gives partners who chat and read', async () => {
    const annSocket = await b.connect(ann.token);
    const benSocket = await b.connect(ben.token);

    const requested = nextEvent(benSocket, 'user:new_request_connection');
    const notified = nextEvent(benSocket, 'notification:standart_notification');
    annSocket.emit('user:request_connection', ben.id);
    const request = await requested;
    assert.deepEqual([request.sender, request.receiver, request.status], [ann.id, ben.id, 0]);
    assert.equal((await notified).type, 1);

    const accepted = nextEvent(annSocket, 'user:request_accepted');
    benSocket.emit('user:accept_request', ann.id);
    const { friendship, request: closed } = await accepted;
    assert.equal(closed.status, 1);
    assert.deepEqual([friendship.user1, friendship.user2], [ann.id, ben.id]);
    assert.equal((await b.call('GET', '/notifications', { token: ben.token })).body.length, 0);

    // A message: acknowledged, confirmed to the author with the server's id, relayed to the partner.
    const confirmed = nextEvent(annSocket, 'chat:sended_message');
    const relayed = nextEvent(benSocket, 'chat:message');
    await annSocket.timeout(3000).emitWithAck('chat:message',
      { id: 'client-1', conversation: friendship._id, content: 'hello', type: 0 });
    const { uid, message } = await confirmed;
    assert.equal(uid, 'client-1');
    assert.deepEqual(await relayed, message);

    // Sent again after a reconnect: the same stored message, not relayed twice.
    const again = nextEvent(annSocket, 'chat:sended_message');
    annSocket.emit('chat:message', { id: 'client-1', conversation: friendship._id, content: 'hello', type: 0 });
    assert.equal((await again).message.id, message.id);

    // The read receipt reaches the author and the reader too, whose own row turns read.
    const receipt = nextEvent(annSocket, 'chat:message_recipient_update');
    const ownReceipt = nextEvent(benSocket, 'chat:message_recipient_update');
    benSocket.emit('chat:update_recipient_status', { id: message.id, status: 2 });
    assert.deepEqual(await receipt, { id: message.id, status: 2 });
    assert.deepEqual(await ownReceipt, { id: message.id, status: 2 });

    const page = await b.call('GET', '/messages/sync-from?date=2000-01-01T00:00:00Z', { token: ben.token });
    assert.deepEqual(page.body.map((m) => m.content), ['hello']);
  });

  it('drops a message to a conversation the sender is not in', async () => {
    const eve = await b.signUp('eve');
    const socket = await b.connect(eve.token);
    await socket.timeout(3000).emitWithAck('chat:message',
      { id: 'eve-1', conversation: 'someone-elses', content: 'psst', type: 0 });
    assert.equal(b.ctx.db.prepare('SELECT id FROM messages WHERE client_id = ?').get('eve-1'), undefined);
  });

  it('drops malformed events and goes on', async () => {
    const socket = await b.connect(ann.token);
    const BAD = [
      ['chat:message', null], ['chat:message', 5], ['chat:message', { id: 1, conversation: [], content: {}, type: 9 }],
      ['chat:update_recipient_status', { id: 'x', status: 'read' }], ['user:request_connection', { user: ben.id }],
      ['user:accept_request', null], ['notification:delete', { id: 3 }], ['user:update_availability', '2'],
      ['match:leave_match', 42], ['make_call', { to: ben.id }],
    ];
    for (const [event, data] of BAD) socket.emit(event, data);
    const res = await b.call('GET', '/user/info', { token: ann.token });
    assert.equal(res.status, 200);
    assert.equal(res.body.availability, 0);
    assert.ok(socket.connected);
  });

  it('reads all notifications and deletes one', async () => {
    const { store } = b.ctx;
    const first = store.createNotification({ user: ann.id, type: 0, title: 'one', path: '/' });
    store.createNotification({ user: ann.id, type: 0, title: 'two', path: '/' });
    const socket = await b.connect(ann.token);
    const read = nextEvent(socket, 'user:read_notification');
    socket.emit('user:read_all_notifications');
    await read;
    assert.ok((await b.call('GET', '/notifications', { token: ann.token })).body.every((n) => n.read));
    const deleted = nextEvent(socket, 'notification:deleted');
    await socket.timeout(3000).emitWithAck('notification:delete', first.id);
    assert.equal(await deleted, first.id);
  });

  it('tells the players when a match is edited and a started match is ready', async () => {
    const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Soon', description: '',
      date: new Date(Date.now() + 3600000).toISOString(), inviteds: [ben.id], game: 1002, platform: 4, duration: 30,
      lanEnabled: false } });
    const benSocket = await b.connect(ben.token);
    const joined = await b.call('PATCH', `/match/join/${created.body._id}`, { token: ben.token });
    assert.deepEqual(joined.body.joined, [ann.id, ben.id]);
    const updated = nextEvent(benSocket, 'match:updated');
    await b.call('PATCH', `/match/update/${created.body._id}`, { token: ann.token,
      body: { title: 'Now', description: '', date: Date.now() - 1000 } });
    assert.equal((await updated).title, 'Now');
    const ready = nextEvent(benSocket, 'match:match_ready');
    b.ctx.social.startDueMatches();
    assert.deepEqual(await ready, { title: 'Now', match: created.body._id });
  });
});
