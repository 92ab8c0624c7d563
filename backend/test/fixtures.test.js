'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend, nextEvent } = require('./helpers');

const noEvent = (socket, event, ms = 300) => new Promise((resolve, reject) => {
  const seen = () => reject(new Error(`unexpected ${event}`));
  socket.once(event, seen);
  setTimeout(() => {
    socket.off(event, seen);
    resolve();
  }, ms);
});

// What the tests set up through the control API: accounts that sign in as sign-up's do,
// partners who chat, and matches whose status moves at once as the timer would move it.
describe('control fixtures', () => {
  let b;
  before(async () => {
    b = await startBackend(['--control']);
  });
  after(() => b.close());

  const post = async (path, body, status = 201) => {
    const res = await b.call('POST', `/_control${path}`, { body });
    assert.equal(res.status, status, JSON.stringify(res.body));
    return res.body;
  };

  it('makes users who sign in with their password, and sessions that the socket takes', async () => {
    const { user, password } = await post('/users', { username: 'dora', name: 'Dora Test', platforms: [4, 187] });
    assert.equal(user.name, 'Dora Test');
    assert.equal(user.email, 'dora@example.test');
    const signIn = await b.call('POST', '/auth/sign-in', { body: { username: 'dora', password } });
    assert.equal(signIn.status, 200);
    assert.equal(signIn.body.user._id, user._id);
    const { token } = await post('/sessions', { user: user._id });
    const info = await b.call('GET', '/user/info', { token });
    assert.equal(info.body.username, 'dora');
    const socket = await b.connect(token);
    assert.ok(socket.connected);
  });

  it('makes partners whose conversation carries a message from one to the other', async () => {
    const one = (await post('/users', { username: 'pat' })).user;
    const two = (await post('/users', { username: 'quinn' })).user;
    const { friendship } = await post('/friendships', { users: [one._id, two._id] });
    // Asked again: the same partnership.
    assert.equal((await post('/friendships', { users: [two._id, one._id] }, 200)).friendship._id, friendship._id);
    const partnership = await b.call('GET', `/friendship/with?user=${two._id}`, { token: (await post('/sessions', { user: one._id })).token });
    assert.equal(partnership.status, 200);
    const writer = await b.connect((await post('/sessions', { user: one._id })).token);
    const reader = await b.connect((await post('/sessions', { user: two._id })).token);
    const relayed = nextEvent(reader, 'chat:message');
    writer.emit('chat:message', { id: 'f-1', conversation: friendship._id, content: 'ready?', type: 0 });
    const message = await relayed;
    assert.equal(message.creator, one._id);
    assert.equal(message.content, 'ready?');
  });

  it('sets a match running or finished at once, with the events of the timer', async () => {
    const owner = (await post('/users', { username: 'rui' })).user;
    const player = (await post('/users', { username: 'sam' })).user;
    const outsider = (await post('/users', { username: 'tess' })).user;
    const socketOf = async (user) => b.connect((await post('/sessions', { user: user._id })).token);
    const [ownerSocket, playerSocket, outsiderSocket] = [await socketOf(owner), await socketOf(player), await socketOf(outsider)];

    // The timer's own event, for a match whose start has come.
    const due = (await post('/matches', { user: owner._id, joined: [player._id], title: 'Due now',
      date: new Date(Date.now() - 1000).toISOString() })).match;
    const timerEvent = nextEvent(playerSocket, 'match:match_ready');
    b.ctx.social.startDueMatches();
    assert.deepEqual(await timerEvent, { title: 'Due now', match: due._id });

    const { match } = await post('/matches', { user: owner._id, joined: [player._id], title: 'Cup night' });
    assert.equal(match.status, 0);
    assert.deepEqual(match.joined.sort(), [owner._id, player._id].sort());
    const heard = [nextEvent(ownerSocket, 'match:match_ready'), nextEvent(playerSocket, 'match:match_ready')];
    const silent = noEvent(outsiderSocket, 'match:match_ready');
    const running = await post(`/matches/${match._id}/status`, { status: 'running' }, 200);
    assert.equal(running.match.status, 1);
    for (const event of await Promise.all(heard)) assert.deepEqual(event, { title: 'Cup night', match: match._id });
    await silent;

    // The timer says nothing when a match ends; neither does the control call.
    const quiet = noEvent(playerSocket, 'match:match_ready');
    const finished = await post(`/matches/${match._id}/status`, { status: 'finished' }, 200);
    assert.equal(finished.match.status, 2);
    await quiet;
    const info = await b.call('GET', `/match/info/${match._id}`);
    assert.equal(info.body.status, 2);
  });

  it('makes notifications of a user, newest last, that the paged route serves newest first', async () => {
    const user = (await post('/users', { username: 'nina' })).user;
    const sender = (await post('/users', { username: 'otto' })).user;
    const { notifications } = await post('/notifications', { user: user._id, count: 21, type: 1, sender: sender._id,
      title: 'otto' });
    assert.equal(notifications.length, 21);
    assert.equal(notifications[20].title, 'otto 21');
    const { token } = await post('/sessions', { user: user._id });
    const first = await b.call('GET', '/notifications', { token });
    assert.equal(first.body.length, 20);
    assert.equal(first.body[0]._id, notifications[20]._id);
    const rest = await b.call('GET', `/notifications?from=${first.body[19]._id}`, { token });
    assert.deepEqual(rest.body.map((n) => n._id), [notifications[0]._id]);
  });

  it('refuses what names nothing or is malformed', async () => {
    const user = (await post('/users', { username: 'uma' })).user;
    const other = (await post('/users', { username: 'vic' })).user;
    const { match } = await post('/matches', { user: user._id });
    const rows = [
      ['/users', {}, 400],
      ['/users', { username: '  ' }, 400],
      ['/users', { username: 'wes', password: 'short' }, 400],
      ['/users', { username: 'wes', platforms: [999] }, 400],
      ['/users', { username: 'uma' }, 409],
      ['/sessions', { user: 'nobody' }, 400],
      ['/sessions', { user: 42 }, 400],
      ['/friendships', { users: [user._id] }, 400],
      ['/friendships', { users: [user._id, user._id] }, 400],
      ['/friendships', { users: [user._id, 'nobody'] }, 400],
      ['/matches', { user: 'nobody' }, 400],
      ['/matches', { user: user._id, game: 424242 }, 400],
      ['/matches', { user: user._id, date: 'tomorrow' }, 400],
      ['/matches', { user: user._id, joined: [other._id, 'nobody'] }, 400],
      ['/matches', { user: user._id, duration: 0 }, 400],
      [`/matches/${match._id}/status`, { status: 'paused' }, 400],
      [`/matches/${match._id}/status`, { status: 'constructor' }, 400],
      [`/matches/${match._id}/status`, {}, 400],
      ['/matches/nothing/status', { status: 'running' }, 404],
      ['/notifications', { user: 'nobody' }, 400],
      ['/notifications', { user: user._id, count: 0 }, 400],
      ['/notifications', { user: user._id, count: 101 }, 400],
      ['/notifications', { user: user._id, type: 3 }, 400],
      ['/notifications', { user: user._id, sender: 'nobody' }, 400],
    ];
    for (const [path, body, status] of rows) {
      const res = await b.call('POST', `/_control${path}`, { body });
      assert.equal(res.status, status, `${path} ${JSON.stringify(body)}: ${JSON.stringify(res.body)}`);
      assert.equal(typeof res.body.error, 'string');
    }
    assert.equal((await b.call('GET', `/match/info/${match._id}`)).body.status, 0);
  });
});
