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
    one.emit('chat:message', { id: 'x1', conversation: 'c1', content: 'hi', type: 0 });
    const { message } = await confirmed;
    assert.deepEqual(await relayed, message);
    const page = await b.call('GET', '/messages/sync-from?date=2000-01-01T00:00:00Z', { token: 't2' });
    assert.deepEqual(page.body.map((m) => m.id), [message.id]);
    const stored = await b.call('GET', '/_control/chat/messages');
    assert.equal(stored.body.messages.length, 1);
    const record = await b.call('GET', '/_control/record');
    assert.equal(record.body.requests.at(-1).path, '/messages/sync-from');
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
});
