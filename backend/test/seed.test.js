'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend } = require('./helpers');
const { SEED_PASSWORD } = require('../lib/seed');

// What a first start shows alice: more than a page of notifications, requests she can answer and
// invitations that name a match.
describe('seed', () => {
  let b;
  before(async () => {
    b = await startBackend(['--seed']);
  });
  after(() => b.close());

  it('gives alice more than one page of requests and invitations', async () => {
    const signIn = await b.call('POST', '/auth/sign-in', { body: { username: 'alice', password: SEED_PASSWORD } });
    assert.equal(signIn.status, 200);
    const { token } = signIn.body;
    const first = (await b.call('GET', '/notifications', { token })).body;
    assert.equal(first.length, 20);
    const rest = (await b.call('GET', `/notifications?from=${first[19]._id}`, { token })).body;
    assert.ok(rest.length > 0);
    const all = [...first, ...rest];
    const requests = all.filter((n) => n.type === 1);
    assert.deepEqual(requests.map((n) => n.title).sort(), ['dana', 'eli']);
    for (const request of requests) {
      const user = (await b.call('GET', `/user/info/${request.sender}`, { token })).body;
      assert.equal(user.connection, 2, 'alice has a request from this user');
    }
    for (const invitation of all.filter((n) => n.type !== 1)) {
      const match = await b.call('GET', `/match/info/${invitation.path}`, { token });
      assert.equal(match.status, 200, `the invitation ${invitation.title} names a match`);
    }
  });
});
