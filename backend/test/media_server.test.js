'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend } = require('./helpers');
const { MediaServer } = require('../lib/media_server');

// The live room's stand-in media server: it admits the tokens the backend's route issues for
// a match's players, and no other.
describe('live-room media server', () => {
  let b;
  let ann;
  let match;
  before(async () => {
    b = await startBackend();
    ann = await b.signUp('ann', [4]);
    const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Room',
      description: '', date: new Date(Date.now() + 86400000).toISOString(), inviteds: [], game: 1003,
      platform: 4, duration: 60, lanEnabled: false } });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    match = created.body;
    // The room is open while the match is played.
    b.ctx.social.startMatch(b.ctx.store.matchRow(match._id));
  });
  after(() => b.close());

  const validate = (token) => fetch(`${b.ctx.media.url.replace('ws:', 'http:')}/rtc/validate`, {
    headers: token === undefined ? {} : { authorization: `Bearer ${token}` } });

  it('admits the route\'s token for the match room in the player\'s name, on loopback', async () => {
    assert.match(b.ctx.media.url, /^ws:\/\/127\.0\.0\.1:\d+$/);
    const reply = await b.call('POST', '/match/join-live-room', { token: ann.token,
      body: { match: match._id, audio: true, video: false } });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    const answer = await validate(reply.body.token);
    assert.equal(answer.status, 200, await answer.text());
    const claims = await b.ctx.media.admit(reply.body.token);
    assert.equal(claims.sub, ann.id);
    assert.equal(claims.name, 'ann');
    assert.equal(claims.video.room, match._id);
  });

  it('refuses a missing, malformed or foreign token with the reason', async () => {
    const foreign = await new MediaServer().token({ identity: ann.id, name: 'ann', room: match._id });
    for (const token of [undefined, 'not-a-token', foreign]) {
      const answer = await validate(token);
      assert.equal(answer.status, 401, String(token));
      assert.match(await answer.text(), /^invalid token: /);
    }
  });
});
