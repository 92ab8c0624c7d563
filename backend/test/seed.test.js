'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend } = require('./helpers');
const { SEED_PASSWORD, LONG_CHAT } = require('../lib/seed');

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

// The seeded store gives alice's lists three pages each and her platforms games with matches.
describe('the seed', () => {
  let b;
  let token;
  before(async () => {
    b = await startBackend(['--seed']);
    const signedIn = await b.call('POST', '/auth/sign-in', { body: { username: 'alice', password: SEED_PASSWORD } });
    assert.equal(signedIn.status, 200, JSON.stringify(signedIn.body));
    token = signedIn.body.token;
  });
  after(() => b.close());

  for (const type of ['all', 'created', 'joined']) {
    it(`holds at least three pages of ten for alice's list "${type}"`, async () => {
      let cursor;
      for (let page = 0; page < 3; page += 1) {
        const query = `type=${type}&limit=10${cursor ? `&cursor=${cursor}` : ''}`;
        const res = await b.call('GET', `/match/player-matches?${query}`, { token });
        assert.equal(res.status, 200);
        assert.equal(res.body.length, 10, `page ${page + 1} of ${type}`);
        cursor = res.body[9]._id;
      }
    });
  }

  it('gives alice more than two pages of friends', async () => {
    const pages = [];
    for (let page = 1; page <= 3; page += 1) {
      const res = await b.call('GET', `/friendship/all?page=${page}`, { token });
      assert.equal(res.status, 200);
      pages.push(res.body.length);
    }
    assert.deepEqual(pages, [20, 20, 5]);
  });

  it('gives each of alice\'s platforms games with matches', async () => {
    const res = await b.call('GET', '/match/player-games-platforms', { token });
    assert.deepEqual(res.body.map((p) => p.platform), [4, 187, 7]);
    for (const platform of res.body) assert.ok(platform.games.length >= 4, `platform ${platform.platform}`);
  });

  it('shows each invitation with the picture of its match\'s game', async () => {
    const first = (await b.call('GET', '/notifications', { token })).body;
    const rest = (await b.call('GET', `/notifications?from=${first[first.length - 1]._id}`, { token })).body;
    const invitations = [...first, ...rest].filter((n) => n.type === 2);
    assert.ok(invitations.length > 0);
    for (const invitation of invitations) {
      const match = (await b.call('GET', `/match/info/${invitation.path}`)).body;
      const game = (await b.call('GET', `/games/id/${match.game}`, { token })).body;
      assert.equal(invitation.thumb, game.background, invitation.title);
    }
  });
});

describe('the seed\'s long conversations', () => {
  let backend;
  after(() => backend && backend.close());

  it('holds a match chat and a user chat of the long size, pageable from the newest', async () => {
    backend = await startBackend(['--seed']);
    const { db } = backend.ctx;
    const counts = db.prepare(`SELECT conversation, type, COUNT(*) n FROM messages GROUP BY conversation
      HAVING n >= ? ORDER BY type`).all(LONG_CHAT);
    assert.deepEqual(counts.map((c) => c.type), [0, 2]);
    assert.equal(counts[0].n, LONG_CHAT + 1); // the user chat's one short message stays its newest
    assert.equal(counts[1].n, LONG_CHAT);
    const match = db.prepare('SELECT id FROM matches WHERE id = ?').get(counts[1].conversation);
    assert.ok(match, 'the long match chat belongs to a match');
  });
});
