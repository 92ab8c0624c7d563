'use strict';

const assert = require('node:assert/strict');
const { describe, it, before, after } = require('node:test');
const { startBackend, multipartBody } = require('./helpers');

const PNG = Buffer.from('89504e470d0a1a0a', 'hex');

// One world for the route tables: Ann owns a match that Ben joined, they are partners with a
// conversation, Ann has a notification.
async function world(b) {
  const ann = await b.signUp('ann', [4, 7]);
  const ben = await b.signUp('ben', [4]);
  const { store } = b.ctx;
  const friendship = store.createFriendship(ann.id, ben.id);
  const game = store.gameByRawgId(1003);
  const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Doubles',
    description: 'two rounds', date: new Date(Date.now() + 86400000).toISOString(), inviteds: [ben.id], game: 1003,
    platform: 4, duration: 60, lanEnabled: false } });
  assert.equal(created.status, 201, JSON.stringify(created.body));
  const match = created.body;
  await b.call('PATCH', `/match/join/${match._id}`, { token: ben.token });
  const message = store.saveMessage({ conversation: friendship.id, creator: ben.id, content: 'hi ann' });
  const notification = store.createNotification({ user: ann.id, type: 0, title: 'Welcome', path: '/home-user' });
  return { ann, ben, friendship, game, match, message, notification, store };
}

const isArray = (body) => assert.ok(Array.isArray(body), JSON.stringify(body));

// Every route the client calls that needs a session: its main path as Ann (or Ben) and
// a check of the reply's shape.
const AUTHORIZED = [
  ['GET /user/info', 'GET', () => '/user/info', null, (r, w) => assert.equal(r._id, w.ann.id)],
  ['GET /user/info/:id', 'GET', (w) => `/user/info/${w.ben.id}`, null, (r) => assert.equal(r.connection, 3)],
  ['POST /user/info/multiple', 'POST', () => '/user/info/multiple', (w) => ({ ids: [w.ben.id, 'none'] }),
    (r) => assert.equal(r.length, 1)],
  ['GET /user/search/:text', 'GET', () => '/user/search/be', null, (r) => assert.equal(r[0].username, 'ben')],
  ['GET /user/search-to-invite/:text', 'GET', () => '/user/search-to-invite/be', null,
    (r) => assert.deepEqual(Object.keys(r[0]), ['_id', 'name', 'thumb', 'username'])],
  ['POST /user/update-img', 'POST', () => '/user/update-img', () => multipartBody({}, { image: { name: 'me.png', data: PNG } }),
    (r) => assert.match(r.image, /\/uploads\/[0-9a-f]{24}\.png$/)],
  ['PUT /user/update', 'PUT', () => '/user/update', () => ({ name: 'Ann B', username: 'ann', email: 'ann@example.test',
    availability: 1 }), (r) => assert.equal(r.availability, 1)],
  ['PUT /user/update (platforms)', 'PUT', () => '/user/update', () => ({ platforms: [187] }),
    (r) => assert.deepEqual(r.platforms, [187])],
  ['GET /match/latest-games/:platform', 'GET', () => '/match/latest-games/4', null,
    (r) => assert.equal(r[0].gameId, 1003)],
  ['GET /match/sync-from', 'GET', () => '/match/sync-from?date=2000-01-01T00:00:00.000Z', null,
    (r, w) => assert.equal(r[0]._id, w.match._id)],
  ['POST /match/create', 'POST', () => '/match/create', () => ({ title: 'Later', description: '', date: '2030-01-01T20:00:00.000Z',
    inviteds: [], game: 1014, platform: 7, duration: 30, lanEnabled: true }), (r) => assert.equal(r.lanEnabled, true)],
  ['GET /match/netbird-key/:id', 'GET', (w) => {
    w.store.updateMatch(w.match._id, { status: 1 }); // the key is for a running match only
    return `/match/netbird-key/${w.match._id}`;
  }, null,
    (r) => assert.equal(typeof r.setupKey, 'string')],
  ['POST /match/join-live-room', 'POST', () => '/match/join-live-room', (w) => ({ match: w.match._id, audio: true, video: true }),
    (r) => assert.equal(typeof r.token, 'string')],
  ['GET /match/player-matches', 'GET', () => '/match/player-matches?type=created&sort=desc&limit=10&sortBy=date', null, isArray],
  ['GET /match/platform', 'GET', () => '/match/platform?platform=4&skip=0&limit=9', null,
    (r) => assert.equal(r[0].count, 1)],
  ['GET /match/player-games-platforms', 'GET', () => '/match/player-games-platforms', null, isArray],
  ['PATCH /match/update/:id', 'PATCH', (w) => `/match/update/${w.match._id}`, () => ({ title: 'Doubles!', description: 'x',
    date: Date.parse('2031-05-01T18:00:00Z') }), (r) => assert.equal(r.date, '2031-05-01T18:00:00.000Z')],
  ['PATCH /match/join/:id', 'PATCH', (w) => `/match/join/${w.match._id}`, null, (r, w) => assert.ok(r.joined.includes(w.ann.id))],
  ['PATCH /match/block', 'PATCH', () => '/match/block', (w) => ({ matchId: w.match._id, userId: w.ben.id }),
    (r, w) => assert.deepEqual(r.blockedUsers, [w.ben.id])],
  ['PATCH /match/unblock', 'PATCH', () => '/match/unblock', (w) => ({ matchId: w.match._id, userId: w.ben.id }),
    (r) => assert.deepEqual(r.blockedUsers, [])],
  ['DELETE /match/cancell/:id', 'DELETE', (w) => `/match/cancell/${w.match._id}`, null, (r) => assert.equal(r.status, 3)],
  ['GET /friendship/with', 'GET', (w) => `/friendship/with?user=${w.ben.id}`, null, (r, w) => assert.equal(r._id, w.friendship.id)],
  ['GET /friendship/all', 'GET', () => '/friendship/all?page=1', null, (r) => assert.equal(r.length, 1)],
  ['GET /friendship/get', 'GET', (w) => `/friendship/get?id=${w.friendship.id}`, null, (r) => assert.equal(r.status, 0)],
  ['POST /friendship/friendships-by-ids', 'POST', () => '/friendship/friendships-by-ids', (w) => ({ ids: [w.friendship.id] }),
    (r) => assert.equal(r.length, 1)],
  ['GET /games/id/:id', 'GET', (w) => `/games/id/${w.game.id}`, null, (r) => assert.equal(r.name, 'Rocket League')],
  ['GET /messages/match', 'GET', (w) => `/messages/match?match=${w.match._id}`, null, isArray],
  ['POST /messages/chat', 'POST', () => '/messages/chat', (w) => ({ conversation: w.friendship.id }),
    (r) => assert.equal(r[0].content, 'hi ann')],
  ['GET /messages/sync-from', 'GET', () => '/messages/sync-from?date=2000-01-01T00:00:00.000Z', null,
    (r) => assert.equal(r.length, 1)],
  ['GET /messages/users', 'GET', () => '/messages/users?skip=0', null, (r) => assert.equal(r[0].unreadCount, 1)],
  ['GET /notifications', 'GET', () => '/notifications', null, (r) => assert.equal(r[0].title, 'Welcome')],
  ['POST /reports/create', 'POST', () => '/reports/create', (w) => multipartBody({ type: '0', to: w.ben.id, description: 'spam' },
    { media: { name: 'shot.png', data: PNG } }), (r, w) => assert.equal(r.to, w.ben.id)],
  ['POST /reports/create-bug-report', 'POST', () => '/reports/create-bug-report', () => multipartBody({ type: '0',
    description: 'crash' }, { media: { name: 'log.txt', data: Buffer.from('trace') } }), (r) => assert.equal(r.status, 0)],
  ['DELETE /super/user', 'DELETE', () => '/super/user', () => ({ password: 'secret-1' }), (r) => assert.equal(r.ok, true)],
];

const send = (b, method, path, payload, token) => {
  if (payload && payload.raw) return b.call(method, path, { token, raw: payload.raw, headers: payload.headers });
  return b.call(method, path, { token, body: payload === null ? undefined : payload });
};

describe('routes that need a session', () => {
  let b;
  let w;
  before(async () => {
    b = await startBackend();
    w = await world(b);
  });
  after(() => b.close());

  for (const [name, method, path, payload] of AUTHORIZED) {
    it(`${name} refuses a missing or unknown token`, async () => {
      for (const token of [undefined, 'not-a-token']) {
        const res = await send(b, method, path(w), payload ? payload(w) : null, token);
        assert.equal(res.status, 401, name);
        assert.deepEqual(res.body, { error: true, message: 'MISSING_TOKEN' });
      }
    });
  }

  // In table order: later rows (cancel, account deletion) end what earlier ones use.
  for (const [name, method, path, payload, check] of AUTHORIZED) {
    it(`${name} answers`, async () => {
      const res = await send(b, method, path(w), payload ? payload(w) : null, w.ann.token);
      assert.ok(res.status >= 200 && res.status < 300, `${name}: ${res.status} ${JSON.stringify(res.body)}`);
      check(res.body, w);
    });
  }
});

// Routes that take no session token.
describe('open routes', () => {
  let b;
  let w;
  before(async () => {
    b = await startBackend();
    w = await world(b);
  });
  after(() => b.close());

  const OPEN = [
    ['GET /match/info/:id', 'GET', () => `/match/info/${w.match._id}`, undefined, (r) => assert.equal(r.title, 'Doubles')],
    ['GET /match/by-platform-and-game', 'GET', () => `/match/by-platform-and-game/4/${w.game.id}?skip=0`, undefined,
      (r) => assert.equal(r.length, 1)],
    ['POST /games/get-by-ids', 'POST', () => '/games/get-by-ids', () => ({ ids: [w.game.id] }), (r) => assert.equal(r.length, 1)],
    ['GET /user/user-exists free', 'GET', () => '/user/user-exists/newcomer/new@example.test', undefined,
      (r) => assert.deepEqual(r, {})],
    ['GET /rawg/api/games search', 'GET', () => '/rawg/api/games?key=&search=kart&platforms=7&page_size=6', undefined,
      (r) => assert.deepEqual(r.results.map((g) => g.name), ['Mario Kart 8 Deluxe'])],
    ['GET /rawg/api/games online', 'GET', () => '/rawg/api/games?key=&platforms=14&page_size=6&tags=online', undefined,
      (r) => assert.equal(r.results.length, 3)],
    ['GET /health', 'GET', () => '/health', undefined, (r) => assert.equal(r.ok, true)],
  ];
  for (const [name, method, path, payload, check] of OPEN) {
    it(`${name} answers`, async () => {
      const res = await b.call(method, path(), { body: payload && payload() });
      assert.equal(res.status, 200, JSON.stringify(res.body));
      check(res.body);
    });
  }

  it('serves the covers it names, at full size and cropped', async () => {
    const { body } = await b.call('GET', '/rawg/api/games?key=&search=rocket&page_size=6');
    const full = new URL(body.results[0].background_image);
    const parts = full.pathname.split('/');
    const crop = `/rawg/media/crop/600/400/games/${parts.at(-2)}/${parts.at(-1)}`;
    for (const path of [full.pathname, crop]) {
      const res = await fetch(b.url + path);
      assert.equal(res.status, 200, path);
      assert.equal(res.headers.get('content-type'), 'image/png');
    }
    assert.equal((await b.call('GET', '/rawg/media/games/1003/..%2F..%2Fgames.json')).status, 404);
  });
});

describe('malformed requests and unknown routes', () => {
  let b;
  let w;
  before(async () => {
    b = await startBackend();
    w = await world(b);
  });
  after(() => b.close());

  const json = (body) => ({ body });
  const raw = (text, type = 'application/json') => ({ raw: text, headers: { 'content-type': type } });
  const BAD = [
    ['sign-in: body not JSON', 'POST', '/auth/sign-in', raw('{"username":'), 400, 'INVALID_JSON'],
    ['sign-in: body an array', 'POST', '/auth/sign-in', json([1, 2]), 400, 'INVALID_BODY'],
    ['sign-in: password a number', 'POST', '/auth/sign-in', json({ username: 'ann', password: 5 }), 400, 'INVALID_BODY'],
    ['sign-up: no platforms', 'POST', '/auth/sign-up', json({ name: 'x', username: 'x', email: 'x@e.test', password: 'secret-1' }),
      400, 'INVALID_BODY'],
    ['sign-up: bad e-mail', 'POST', '/auth/sign-up', json({ name: 'x', username: 'x', email: 'nope', password: 'secret-1',
      platforms: [] }), 400, 'INVALID_BODY'],
    ['create match: date not ISO', 'POST', '/match/create', json({ title: 't', description: '', date: 'soon', inviteds: [],
      game: 1003, platform: 4, duration: 30, lanEnabled: false }), 400, 'INVALID_DATE', true],
    ['create match: unknown game', 'POST', '/match/create', json({ title: 't', description: '', date: '2030-01-01T00:00:00Z',
      inviteds: [], game: 99, platform: 4, duration: 30, lanEnabled: false }), 404, 'NO_GAME_FOUND', true],
    ['update match: date as text', 'PATCH', () => `/match/update/${w.match._id}`, json({ title: 't', description: '',
      date: '2030-01-01' }), 400, 'INVALID_BODY', true],
    ['ids not a list', 'POST', '/user/info/multiple', json({ ids: 'abc' }), 400, 'INVALID_BODY', true],
    ['chat page: no conversation', 'POST', '/messages/chat', json({}), 400, 'INVALID_BODY', true],
    ['chat page: not a member', 'POST', '/messages/chat', json({ conversation: 'elsewhere' }), 403, 'NOT_A_MEMBER', true],
    ['sync: no date', 'GET', '/messages/sync-from', {}, 400, 'INVALID_DATE', true],
    ['avatar: not multipart', 'POST', '/user/update-img', json({ image: 'x' }), 400, 'INVALID_BODY', true],
    ['avatar: broken multipart', 'POST', '/user/update-img', raw('--zz\r\nno headers', 'multipart/form-data; boundary=zz'),
      400, 'INVALID_BODY', true],
    ['avatar: not an image', 'POST', '/user/update-img', multipartBody({}, { image: { name: 'a.exe', data: PNG } }),
      400, 'NOT_VALID_EXTENSION', true],
    ['report: type out of range', 'POST', '/reports/create', multipartBody({ type: '7', to: 'x', description: 'd' }, {}),
      400, 'INVALID_BODY', true],
    ['bug report: no file', 'POST', '/reports/create-bug-report', multipartBody({ type: '0', description: 'd' }, {}),
      400, 'INVALID_BODY', true],
    ['body too large', 'POST', '/auth/sign-in', raw(JSON.stringify({ username: 'x'.repeat(2 * 1024 * 1024), password: '' })),
      413, 'PAYLOAD_TOO_LARGE'],
    ['unknown route', 'GET', '/no/such/route', {}, 404, 'NOT_FOUND'],
    ['unknown method on a route', 'DELETE', '/auth/sign-in', {}, 404, 'NOT_FOUND'],
    ['unknown match', 'GET', '/match/info/none', {}, 404, 'NO_MATCH_FOUND'],
    ['LAN key of a match not running', 'GET', () => `/match/netbird-key/${w.match._id}`, {}, 409, 'MATCH_NOT_RUNNING', true],
    ['room token of a match not running', 'POST', '/match/join-live-room',
      { get body() { return { match: w.match._id, audio: true, video: true }; } }, 409, 'MATCH_NOT_RUNNING', true],
    ['block in an unknown match', 'PATCH', '/match/block', json({ matchId: 'm', userId: 'u' }), 404, 'NO_MATCH_FOUND', true],
  ];
  for (const [name, method, path, payload, status, message, authorized] of BAD) {
    it(`${name}: ${status} ${message}`, async () => {
      const target = typeof path === 'function' ? path() : path;
      const res = await b.call(method, target, { ...payload, token: authorized ? w.ann.token : undefined });
      assert.equal(res.status, status, JSON.stringify(res.body));
      assert.deepEqual(res.body, { error: true, message });
    });
  }

  it('a player who does not own a match cannot edit, cancel or block in it', async () => {
    for (const [method, path, body] of [['PATCH', `/match/update/${w.match._id}`, { title: 'x', description: '', date: 1 }],
      ['DELETE', `/match/cancell/${w.match._id}`], ['PATCH', '/match/block', { matchId: w.match._id, userId: w.ann.id }]]) {
      const res = await b.call(method, path, { token: w.ben.token, body });
      assert.equal(res.status, 403, `${method} ${path}`);
    }
  });
});

describe('creating a match', () => {
  let b;
  before(async () => {
    b = await startBackend();
  });
  after(() => b.close());

  it('takes an empty title and names each invitation by the match id, with the game picture', async () => {
    const ann = await b.signUp('ann_c', [4]);
    const ben = await b.signUp('ben_c', [4]);
    const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: '', description: '',
      date: new Date().toISOString(), inviteds: [ben.id], game: 1003, platform: 4, duration: 30, lanEnabled: false } });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    assert.equal(created.body.title, '');
    const notices = (await b.call('GET', '/notifications', { token: ben.token })).body;
    const invitation = notices.find((n) => n.type === 2);
    assert.ok(invitation, JSON.stringify(notices));
    assert.equal(invitation.path, created.body._id);
    assert.equal(invitation.thumb, b.ctx.store.mediaUrl(b.ctx.store.gameByRawgId(1003).background));
    const over = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'x'.repeat(21),
      description: '', date: new Date().toISOString(), inviteds: [], game: 1003, platform: 4, duration: 30,
      lanEnabled: false } });
    assert.equal(over.status, 400);
  });

  // The client's store lists under Joined every match whose joined list holds the player, the
  // owner's own among them, and pages on from the last match it shows: the backend's page must
  // hold the same matches, or that cursor is not in it and the first page comes again.
  it('pages the joined list as the client stores it, the owner\'s own matches among them', async () => {
    const ann = await b.signUp('ann_j', [4]);
    const ben = await b.signUp('ben_j', [4]);
    const { store } = b.ctx;
    const game = store.gameByRawgId(1003).id;
    const at = (day) => new Date(Date.UTC(2027, 0, day, 20)).toISOString();
    const fields = { game, platform: 4, title: 't', description: '', duration: 30 };
    const own = [1, 3].map((day) => store.createMatch({ ...fields, user: ann.id, date: at(day) }).id);
    const joined = [2, 4].map((day) => store.createMatch({ ...fields, user: ben.id, date: at(day),
      joined: [ben.id, ann.id] }).id);
    store.createMatch({ ...fields, user: ben.id, date: at(5) });
    const page = async (cursor) => (await b.call('GET',
      `/match/player-matches?type=joined&limit=2${cursor ? `&cursor=${cursor}` : ''}`, { token: ann.token }))
      .body.map((m) => m._id);
    const first = await page();
    assert.deepEqual(first, [joined[1], own[1]]);
    assert.deepEqual(await page(first[1]), [joined[0], own[0]]);
  });
});

describe('the conversation pages', () => {
  let b;
  before(async () => {
    b = await startBackend();
  });
  after(() => b.close());

  // The client ends its list at a page of fewer than 30: a shorter full page would hide the rest.
  it('holds 30 conversations a page, the newest first', async () => {
    const ann = await b.signUp('ann_p', [4]);
    const { store } = b.ctx;
    for (let i = 0; i < 31; i += 1) {
      const partner = await b.signUp(`partner_${i}`, [4]);
      const friendship = store.createFriendship(ann.id, partner.id);
      store.saveMessage({ conversation: friendship.id, creator: partner.id, content: `hi ${i}`,
        date: new Date(Date.UTC(2026, 0, 1, 12, 0, i)) });
    }
    const first = (await b.call('GET', '/messages/users?skip=0', { token: ann.token })).body;
    assert.equal(first.length, 30);
    assert.equal(first[0].message.content, 'hi 30');
    const rest = (await b.call('GET', '/messages/users?skip=30', { token: ann.token })).body;
    assert.deepEqual(rest.map((c) => c.message.content), ['hi 0']);
  });

  // Clients keep dates to the second and order the rows of one second by id.
  it('gives the messages of one second ids in the order they were made', () => {
    const { store } = b.ctx;
    const second = new Date(Date.UTC(2026, 0, 2, 9, 30, 0, 0));
    const ids = [900, 5, 0, 999].map((ms, i) => store.saveMessage({ conversation: 'c-order', creator: 'u',
      content: `m ${i}`, date: new Date(second.getTime() + ms) }).id);
    assert.deepEqual([...ids].sort(), ids);
    for (const id of ids) assert.match(id, /^[0-9a-f]{24}$/);
    const later = store.saveMessage({ conversation: 'c-order', creator: 'u', content: 'later',
      date: new Date(second.getTime() + 1000) }).id;
    assert.ok(later > ids[ids.length - 1]);
  });
});
