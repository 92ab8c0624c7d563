'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend, nextEvent } = require('./helpers');

// The tests' handle on the backend: on only when asked for, with the tests' own tokens and
// conversations beside the real ones.
describe('control API', () => {
  let b;
  before(async () => {
    b = await startBackend(['--control', '--token', 't1=u1', '--token', 't2=u2']);
  });
  after(() => b.close());

  it('is not there without --control, and test tokens are refused there', async () => {
    const plain = await startBackend();
    try {
      assert.equal((await plain.call('GET', '/_control/health')).status, 404);
      assert.equal((await plain.call('GET', '/messages/sync-from?date=2000-01-01T00:00:00Z', { token: 'test-token' })).status, 401);
    } finally {
      await plain.close();
    }
  });

  it('relays a chat between scripted conversation members and serves its catch-up', async () => {
    assert.equal((await b.call('POST', '/_control/chat', { body: { conversations: { c1: ['u1', 'u2'] } } })).status, 200);
    const one = await b.connect('t1');
    const two = await b.connect('t2');
    const relayed = nextEvent(two, 'chat:message');
    const confirmed = nextEvent(one, 'chat:sended_message');
    // Text that JSON must escape: the catch-up page makes its JSON apart from the relay's.
    one.emit('chat:message', { id: 'x1', conversation: 'c1', content: 'hi "you"\n\\ ünï 🎮\u0001', type: 0 });
    const { message } = await confirmed;
    assert.deepEqual(await relayed, message);
    const page = await b.call('GET', '/messages/sync-from?date=2000-01-01T00:00:00Z', { token: 't2' });
    assert.deepEqual(page.body, [message]);
    const stored = await b.call('GET', '/_control/chat/messages');
    assert.equal(stored.body.messages.length, 1);
    const record = await b.call('GET', '/_control/record');
    assert.equal(record.body.requests.at(-1).path, '/messages/sync-from');
  });

  it('makes a burst, stores it for the catch-up and pushes it in order', async () => {
    await b.call('POST', '/_control/chat/reset');
    assert.equal((await b.call('POST', '/_control/chat', { body: { conversations: { c1: ['u1', 'u2'], c2: ['u1', 'u2'] } } })).status, 200);
    const two = await b.connect('t2');
    const seen = [];
    const all = new Promise((resolve) => {
      two.on('chat:message', (m) => {
        seen.push(m);
        if (seen.length === 60) resolve();
      });
    });
    const answer = await b.call('POST', '/_control/chat/burst', {
      body: { count: 60, conversations: ['c1', 'c2'], creators: ['u1', 'u1'], prefix: 'q', start: '2026-01-01T00:00:00.000Z' },
    });
    assert.deepEqual(answer.body, { count: 60, first: 'q-0', last: 'q-59' });
    await all;
    assert.deepEqual(seen.map((m) => m.id), Array.from({ length: 60 }, (_, i) => `q-${i}`));
    assert.equal(seen[1].conversation, 'c2');
    assert.equal(seen[59].date, '2026-01-01T00:00:00.059Z');
    const page = await b.call('GET', '/messages/sync-from?date=2025-12-31T00:00:00Z', { token: 't2' });
    assert.equal(page.body.length, 50);
    assert.equal((await b.call('POST', '/_control/chat/burst', { body: { count: 0, conversations: ['c1'], creators: ['u1'] } })).status, 400);
    assert.equal((await b.call('POST', '/_control/chat/burst', { body: { count: 3, conversations: ['c1'], creators: [] } })).status, 400);
  });

  it('a staged burst is stored at once and pushed only when asked', async () => {
    await b.call('POST', '/_control/chat/reset');
    await b.call('POST', '/_control/chat', { body: { conversations: { c1: ['u1', 'u2'] } } });
    const two = await b.connect('t2');
    const seen = [];
    two.on('chat:message', (m) => seen.push(m.id));
    const answer = await b.call('POST', '/_control/chat/burst', {
      body: { count: 5, conversations: ['c1'], creators: ['u1'], prefix: 's', staged: true },
    });
    assert.deepEqual(answer.body, { count: 5, first: 's-0', last: 's-4' });
    const page = await b.call('GET', '/messages/sync-from?date=2000-01-01T00:00:00Z', { token: 't2' });
    assert.equal(page.body.length, 5);
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual(seen, []);
    const all = new Promise((resolve) => two.on('chat:message', () => seen.length === 5 && resolve()));
    assert.deepEqual((await b.call('POST', '/_control/chat/burst/push')).body, { pushed: 5 });
    await all;
    assert.deepEqual(seen, ['s-0', 's-1', 's-2', 's-3', 's-4']);
    assert.deepEqual((await b.call('POST', '/_control/chat/burst/push')).body, { pushed: 0 });
  });

  it('a route rule fails the next calls, then lets them through', async () => {
    await b.call('POST', '/_control/chat/rest-rule', { body: { path: '/match/sync-from', status: 503, times: 1 } });
    const path = '/match/sync-from?date=2000-01-01T00:00:00Z';
    assert.equal((await b.call('GET', path, { token: 't1' })).status, 503);
    assert.equal((await b.call('GET', path, { token: 't1' })).status, 200);
  });

  it('lists the mail it wrote', async () => {
    const { username } = await b.signUp('mailed');
    await b.call('POST', '/auth/recover-password-email', { body: { email: `${username}@example.test` } });
    const { body } = await b.call('GET', '/_control/outbox');
    assert.match(body.mails.at(-1).link, /^tervalin:\/\/auth\/recover-password-token\//);
  });

  it('lists the reports users sent', async () => {
    const { token, id } = await b.signUp('reporter');
    const form = new FormData();
    form.append('type', '0');
    form.append('description', 'the chat list jumps');
    form.append('media', new Blob([Buffer.from('picture')], { type: 'image/png' }), 'shot.png');
    const sent = await fetch(`${b.url}/reports/create-bug-report`,
      { method: 'POST', headers: { authorization: `Bearer ${token}` }, body: form });
    assert.equal(sent.status, 201);
    const { body } = await b.call('GET', '/_control/reports');
    const report = body.reports.at(-1);
    assert.equal(report.kind, 'bug');
    assert.equal(report.user, id);
    assert.equal(report.description, 'the chat list jumps');
    assert.equal(await (await fetch(report.media)).text(), 'picture');
  });

  // The live room's media server can be taken away and brought back on its port.
  it('stops the media server and starts it again on the same port', async () => {
    const { url } = (await b.call('GET', '/_control/media')).body;
    const validate = () => fetch(`${url.replace('ws:', 'http:')}/rtc/validate`).then((r) => r.status, () => 'refused');
    assert.equal(await validate(), 401);
    assert.equal((await b.call('POST', '/_control/media', { body: {} })).status, 400);
    for (const abrupt of [false, true]) {
      assert.equal((await b.call('POST', '/_control/media', { body: { listening: false, abrupt } })).status, 200);
      assert.equal(await validate(), 'refused');
      const back = await b.call('POST', '/_control/media', { body: { listening: true } });
      assert.equal(back.status, 200);
      assert.equal(back.body.url, url);
      assert.equal(await validate(), 401);
    }
  });
});
