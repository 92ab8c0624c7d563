'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend } = require('./helpers');
const { SEED_PASSWORD } = require('../lib/seed');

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

  it('gives each of alice\'s platforms games with matches', async () => {
    const res = await b.call('GET', '/match/player-games-platforms', { token });
    assert.deepEqual(res.body.map((p) => p.platform), [4, 187, 7]);
    for (const platform of res.body) assert.ok(platform.games.length >= 4, `platform ${platform.platform}`);
  });

  it('names the seeded invitation by its match', async () => {
    const res = await b.call('GET', '/notifications', { token });
    const invitation = res.body.find((n) => n.type === 2);
    assert.equal((await b.call('GET', `/match/info/${invitation.path}`)).status, 200);
  });
});
