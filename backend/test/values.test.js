'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend } = require('./helpers');

// Every client reads every stored match and message: a date no client can show or an enum
// value it does not know is refused where it would be written.
describe('dates, durations and enums at write', () => {
  let b;
  let w;
  before(async () => {
    b = await startBackend(['--control']);
    const ann = await b.signUp('ann', [4]);
    const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Kept', description: '',
      date: '2030-01-01T20:00:00.000Z', inviteds: [], game: 1003, platform: 4, duration: 30, lanEnabled: false } });
    w = { ann, match: created.body._id };
  });
  after(() => b.close());

  const match = (fields) => ({ title: 'T', description: '', date: '2030-01-01T20:00:00.000Z', inviteds: [], game: 1003,
    platform: 4, duration: 30, lanEnabled: false, ...fields });
  const edit = (fields) => ({ title: 'T', description: '', date: Date.UTC(2030, 0, 1, 20), ...fields });
  const refusedDate = [400, { error: true, message: 'INVALID_DATE' }];
  const refusedBody = [400, { error: true, message: 'INVALID_BODY' }];
  let serial = 0;
  const signUp = (platforms) => {
    serial += 1;
    return { name: 'N', username: `user${serial}`, email: `user${serial}@example.test`, password: 'secret-1', platforms };
  };

  // [what, method, path, body, refused (status and body) or null when taken]
  const WRITES = [
    ['a match in the year 10000', 'POST', '/match/create', match({ date: '+010000-01-01T00:00:00.000Z' }), refusedDate],
    ['a match on the last day of 9999 (the year 10000 east of UTC)', 'POST', '/match/create',
      match({ date: '9999-12-31T20:00:00.000Z' }), refusedDate],
    ['a match before 1970', 'POST', '/match/create', match({ date: '1969-12-31T23:00:00.000Z' }), refusedDate],
    ['a match dated 1e20', 'POST', '/match/create', match({ date: 1e20 }), refusedDate],
    ['a match late in 9999', 'POST', '/match/create', match({ date: '9999-12-30T12:00:00.000Z' }), null],
    ['a match of 1e300 minutes', 'POST', '/match/create', match({ duration: 1e300 }), refusedBody],
    ['a match of no minutes', 'POST', '/match/create', match({ duration: 0 }), refusedBody],
    ['a match of a day and a minute', 'POST', '/match/create', match({ duration: 24 * 60 + 1 }), refusedBody],
    ['a match of a day', 'POST', '/match/create', match({ duration: 24 * 60 }), null],
    ['a match on an unknown platform', 'POST', '/match/create', match({ platform: 999 }), refusedBody],
    ['an edit to the date 1e20', 'PATCH', () => `/match/update/${w.match}`, edit({ date: 1e20 }), refusedDate],
    ['an edit to the year 10000', 'PATCH', () => `/match/update/${w.match}`, edit({ date: Date.UTC(10000, 0, 1) }),
      refusedDate],
    ['an edit to before 1970', 'PATCH', () => `/match/update/${w.match}`, edit({ date: -1 }), refusedDate],
    ['an edit to a date of 2031', 'PATCH', () => `/match/update/${w.match}`, edit({ date: Date.UTC(2031, 0, 1) }), null],
    ['a sign-up with an unknown platform', 'POST', '/auth/sign-up', () => signUp([4, 999]), refusedBody],
    ['a profile with an unknown platform', 'PUT', '/user/update', { platforms: [3] }, refusedBody],
    ['a profile with the known platforms', 'PUT', '/user/update', { platforms: [4, 187] }, null],
    ['a profile that takes invitations from an unknown group', 'PUT', '/user/update', { availability: 3 }, refusedBody],
  ];
  for (const [what, method, path, payload, refused] of WRITES) {
    it(`${what}: ${refused ? `${refused[0]} ${refused[1].message}` : 'taken'}`, async () => {
      const before = b.ctx.store.matchRow(w.match);
      const res = await b.call(method, typeof path === 'function' ? path() : path, { token: w.ann.token,
        body: typeof payload === 'function' ? payload() : payload });
      if (refused) {
        assert.deepEqual([res.status, res.body], refused);
        assert.deepEqual(b.ctx.store.matchRow(w.match), before);
      } else {
        assert.ok(res.status >= 200 && res.status < 300, JSON.stringify(res.body));
      }
    });
  }

  // The control API writes rows as the routes do: tests seed through it.
  const CONTROL = [
    ['a test match in the year 10000', '/_control/matches', () => ({ user: w.ann.id, date: '+010000-01-01T00:00:00.000Z' })],
    ['a test match of 1e300 minutes', '/_control/matches', () => ({ user: w.ann.id, duration: 1e300 })],
    ['a message of status 7', '/_control/chat/messages', () => ({ messages: [{ creator: w.ann.id, conversation: 'c',
      content: 'x', status: 7 }] })],
    ['a message of type 5', '/_control/chat/messages', () => ({ messages: [{ creator: w.ann.id, conversation: 'c',
      content: 'x', type: 5 }] })],
    ['a message in the year 10000', '/_control/chat/messages', () => ({ messages: [{ creator: w.ann.id, conversation: 'c',
      content: 'x', date: '+010000-01-01T00:00:00.000Z' }] })],
    ['a burst that runs into the year 10000', '/_control/chat/burst', () => ({ count: 10, conversations: ['c'],
      creators: [w.ann.id], start: '9999-12-30T23:59:59.995Z' })],
    ['a status change to 9', '/_control/chat/status', () => ({ id: 'm', status: 9 })],
  ];
  for (const [what, path, payload] of CONTROL) {
    it(`${what} is refused by the control API, and nothing is stored`, async () => {
      const counts = () => b.ctx.db.prepare('SELECT (SELECT COUNT(*) FROM matches) m, (SELECT COUNT(*) FROM messages) c')
        .get();
      const before = counts();
      const res = await b.call('POST', path, { body: payload() });
      assert.equal(res.status, 400, JSON.stringify(res.body));
      assert.deepEqual(counts(), before);
    });
  }
});

describe('upload quota', () => {
  const fs = require('fs');
  const path = require('path');
  const { multipartBody } = require('./helpers');
  const { UPLOAD_QUOTA_BYTES } = require('../lib/files');
  const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
  let b;
  before(async () => {
    b = await startBackend();
  });
  after(() => b.close());

  const avatar = (who) => {
    const form = multipartBody({}, { image: { name: 'me.png', data: PNG } });
    return b.call('POST', '/user/update-img', { token: who.token, raw: form.raw, headers: form.headers });
  };
  const bugReport = (who) => {
    const form = multipartBody({ type: '0', description: 'it broke' }, { media: { name: 'shot.png', data: PNG } });
    return b.call('POST', '/reports/create-bug-report', { token: who.token, raw: form.raw, headers: form.headers });
  };
  const fileOf = (url) => path.join(b.ctx.uploads.dir, url.split('/uploads/')[1]);

  it('a user over the quota uploads nothing more, and others still upload', async () => {
    const ann = await b.signUp('ann_q');
    const ben = await b.signUp('ben_q');
    b.ctx.store.recordUpload('f'.repeat(24), ann.id, UPLOAD_QUOTA_BYTES - PNG.length + 1);
    const files = () => fs.readdirSync(b.ctx.uploads.dir).length;
    const before = files();
    for (const send of [avatar, bugReport]) {
      const refused = await send(ann);
      assert.deepEqual([refused.status, refused.body], [413, { error: true, message: 'UPLOAD_QUOTA' }]);
    }
    assert.equal(files(), before);
    assert.equal((await bugReport(ben)).status, 201);
  });

  it('a new avatar frees the one it replaces', async () => {
    const cid = await b.signUp('cid_q');
    const first = (await avatar(cid)).body.image;
    const second = (await avatar(cid)).body.image;
    assert.ok(!fs.existsSync(fileOf(first)) && fs.existsSync(fileOf(second)));
    assert.equal(b.ctx.store.uploadedBytes(cid.id), PNG.length);
  });
});
