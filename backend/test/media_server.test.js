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

// The media port is the media server's only while it is free: held by another process, the
// media server takes a free one, and the backend names that one to whoever points clients at it
// (its second output line and /health), never the port it was asked for.
describe('live-room media server port', () => {
  const { spawn } = require('child_process');
  const net = require('net');
  const path = require('path');

  it('takes a free port when its own is held, and the backend names the one it took', async () => {
    const held = await new Promise((resolve) => {
      const server = net.createServer().listen(0, '127.0.0.1', () => resolve(server));
    });
    const heldPort = held.address().port;
    const child = spawn(process.execPath, [path.join(__dirname, '..', 'server.js'), '--db', ':memory:', '--port', '0',
      '--media-port', String(heldPort), '--exit-on-stdin-close'], { stdio: ['pipe', 'pipe', 'pipe'] });
    let err = '';
    child.stderr.on('data', (chunk) => { err += chunk; });
    try {
      const [port, media] = await new Promise((resolve, reject) => {
        let out = '';
        const timer = setTimeout(() => reject(new Error(`the backend said no second line: ${JSON.stringify(out)} ${err}`)), 20000);
        child.stdout.on('data', (chunk) => {
          out += chunk;
          const lines = out.split('\n');
          if (lines.length > 2) {
            clearTimeout(timer);
            resolve(lines.slice(0, 2));
          }
        });
        child.once('exit', (code) => reject(new Error(`the backend ended (${code}): ${err}`)));
      });
      assert.match(media, /^ws:\/\/127\.0\.0\.1:\d+$/, err);
      assert.notEqual(new URL(media).port, String(heldPort));
      const health = await (await fetch(`http://127.0.0.1:${port}/health`)).json();
      assert.equal(health.media, media);
      const answer = await fetch(`${media.replace('ws:', 'http:')}/rtc/validate`);
      assert.equal(answer.status, 401);
      assert.match(err, new RegExp(`port 127\\.0\\.0\\.1:${heldPort} is taken; it took ${media}`));
    } finally {
      child.kill('SIGKILL');
      await new Promise((resolve) => held.close(resolve));
    }
  });
});

// What a participant receives follows its subscription: a track given up stops coming and its
// m-section goes quiet; taken back, it is offered again.
describe('live-room media server subscriptions', () => {
  const werift = require('werift');
  const lk = require('@livekit/protocol');
  const { Room, Participant } = require('../lib/media_server');

  const socket = () => ({ readyState: 1, sent: [], send(bytes) { this.sent.push(lk.SignalResponse.fromBinary(bytes)); },
    close() {} });
  const offers = (s) => s.sent.filter((m) => m.message.case === 'offer').map((m) => m.message.value.sdp);
  // Whether an offer sends the stream of that msid line on any of its m-sections.
  const sends = (sdp, msid) => sdp.split(/\r?\n(?=m=)/).some((section) => section.includes(msid)
    && /^a=(sendonly|sendrecv)/m.test(section));
  const waitFor = async (what) => {
    for (let i = 0; i < 200 && !what(); ++i) await new Promise((r) => setTimeout(r, 10));
    assert.ok(what());
  };

  it('stops and resumes forwarding a track as the subscriber chooses', async () => {
    const room = new Room('subscriptions');
    const annSocket = socket();
    const benSocket = socket();
    const ann = new Participant(room, annSocket, 'ann', 'ann');
    const ben = new Participant(room, benSocket, 'ben', 'ben');
    const client = new werift.RTCPeerConnection();
    try {
      room.join(ann);
      ann.onAddTrack(new lk.AddTrackRequest({ cid: 'camera', name: 'camera', type: lk.TrackType.VIDEO }));
      const sid = ann.byCid.get('camera');
      const published = ann.tracks.get(sid);
      published.announced = true;
      room.join(ben);
      const answerLatest = async () => {
        const sdp = offers(benSocket).at(-1);
        await client.setRemoteDescription({ type: 'offer', sdp });
        await client.setLocalDescription(await client.createAnswer());
        const answer = new lk.SessionDescription({ type: 'answer', sdp: client.localDescription.sdp });
        await ben.onSignal(new lk.SignalRequest({ message: { case: 'answer', value: answer } }).toBinary());
      };
      const choose = (subscribe, trackSids) => ben.onSignal(new lk.SignalRequest({ message: { case: 'subscription',
        value: new lk.UpdateSubscription({ trackSids, subscribe }) } }).toBinary());
      const msid = `a=msid:${ann.sid}|${sid} `;

      await waitFor(() => offers(benSocket).length === 1);
      assert.ok(sends(offers(benSocket)[0], msid));
      assert.equal(published.sinks.size, 1);
      await answerLatest();

      // A track no one else publishes changes nothing.
      await choose(false, ['TR_none']);
      assert.ok(ben.forwarded.has(sid));

      await choose(false, [sid]);
      assert.ok(!ben.forwarded.has(sid));
      assert.equal(published.sinks.size, 0);
      await waitFor(() => offers(benSocket).length === 2);
      assert.ok(!sends(offers(benSocket)[1], msid));
      await answerLatest();

      await choose(true, [sid]);
      assert.ok(ben.forwarded.has(sid));
      assert.equal(published.sinks.size, 1);
      await waitFor(() => offers(benSocket).length === 3);
      assert.ok(sends(offers(benSocket)[2], msid));
    } finally {
      room.leave(ben);
      room.leave(ann);
      room.close();
      await client.close();
    }
  });
});

// The media server reaches no one outside this machine: it hands clients no ICE server, and its
// own connections ask no STUN server (werift asks a public one of its own unless told otherwise).
describe('live-room media server ICE', () => {
  const dns = require('node:dns');
  const werift = require('werift');
  const lk = require('@livekit/protocol');
  const { Room, Participant } = require('../lib/media_server');

  const socket = () => ({ readyState: 1, sent: [], send(bytes) { this.sent.push(lk.SignalResponse.fromBinary(bytes)); },
    close() {} });
  const of = (s, kind) => s.sent.filter((m) => m.message.case === kind).map((m) => m.message.value);
  const waitFor = async (what) => {
    for (let i = 0; i < 500 && !what(); ++i) await new Promise((r) => setTimeout(r, 10));
    assert.ok(what());
  };

  it('hands clients no ICE server and asks none while it gathers, for publishing and for subscribing', async () => {
    // Every name looked up is kept and answered "not found", as on a machine without a network.
    const looked = [];
    const lookup = dns.promises.lookup;
    dns.promises.lookup = async (host) => {
      looked.push(host);
      throw Object.assign(new Error(`getaddrinfo ENOTFOUND ${host}`), { code: 'ENOTFOUND' });
    };
    const room = new Room('ice');
    const annSocket = socket();
    const benSocket = socket();
    const ann = new Participant(room, annSocket, 'ann', 'ann');
    const ben = new Participant(room, benSocket, 'ben', 'ben');
    // The test's own client gathers without asking anyone either.
    const client = new werift.RTCPeerConnection({ iceServers: [], iceLite: true });
    try {
      room.join(ann);
      assert.deepEqual(of(annSocket, 'join')[0].iceServers, []);
      // Ann publishes: her publisher connection answers the client's offer.
      client.addTransceiver('audio', { direction: 'sendonly' });
      await client.setLocalDescription(await client.createOffer());
      await ann.onSignal(new lk.SignalRequest({ message: { case: 'offer',
        value: new lk.SessionDescription({ type: 'offer', sdp: client.localDescription.sdp }) } }).toBinary());
      assert.equal(of(annSocket, 'answer').length, 1);
      // Ben subscribes to her track: his subscriber connection makes the offer.
      ann.onAddTrack(new lk.AddTrackRequest({ cid: 'mic', name: 'mic', type: lk.TrackType.AUDIO }));
      ann.tracks.get(ann.byCid.get('mic')).announced = true;
      room.join(ben);
      await waitFor(() => of(benSocket, 'offer').length === 1);
      await waitFor(() => ann.publisher.iceGatheringState === 'complete' && ben.subscriber.iceGatheringState === 'complete');

      assert.deepEqual(looked, []);
      const candidates = [...of(annSocket, 'trickle'), ...of(benSocket, 'trickle')]
        .map((t) => JSON.parse(t.candidateInit).candidate).filter(Boolean);
      assert.ok(candidates.length > 0);
      for (const candidate of candidates) assert.match(candidate, / typ host/, candidate);
    } finally {
      dns.promises.lookup = lookup;
      room.leave(ben);
      room.leave(ann);
      room.close();
      await client.close();
    }
  });
});

// A room token is a right of the moment: the media server asks the backend's data at every
// join, and a participant whose right ends while in the room is taken out of it.
describe('live-room rights', () => {
  const WebSocket = require('ws');
  const lk = require('@livekit/protocol');
  let b;
  let serial = 0;
  before(async () => {
    b = await startBackend();
  });
  after(() => b.close());

  // A signalling connection of the room, with every message it was sent.
  const enter = (token) => new Promise((resolve, reject) => {
    const ws = new WebSocket(`${b.ctx.media.url}/rtc?access_token=${encodeURIComponent(token)}`);
    const peer = { ws, messages: [], closed: false };
    peer.closedNow = new Promise((done) => ws.once('close', () => {
      peer.closed = true;
      done();
    }));
    ws.on('message', (data) => {
      const message = lk.SignalResponse.fromBinary(new Uint8Array(data)).message;
      peer.messages.push(message);
      if (message.case === 'join') resolve(peer);
    });
    ws.once('unexpected-response', (req, res) => reject(new Error(`refused: ${res.statusCode}`)));
    ws.once('error', reject);
  });
  const waitFor = async (what) => {
    for (let i = 0; i < 300 && !what(); ++i) await new Promise((r) => setTimeout(r, 10));
    assert.ok(what());
  };
  const sawLeave = (peer, sid) => peer.messages.some((m) => m.case === 'update' && m.value.participants
    .some((p) => p.sid === sid && p.state === lk.ParticipantInfo_State.DISCONNECTED));

  // A running match of Ann's that Ben joined, both in its room.
  const twoInTheRoom = async () => {
    serial += 1;
    const ann = await b.signUp(`owner${serial}`, [4]);
    const ben = await b.signUp(`player${serial}`, [4]);
    const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Room', description: '',
      date: new Date(Date.now() + 86400000).toISOString(), inviteds: [], game: 1003, platform: 4, duration: 60,
      lanEnabled: false } });
    const match = created.body._id;
    assert.equal((await b.call('PATCH', `/match/join/${match}`, { token: ben.token })).status, 200);
    b.ctx.social.startMatch(b.ctx.store.matchRow(match));
    const tokenOf = async (who) => (await b.call('POST', '/match/join-live-room', { token: who.token,
      body: { match, audio: false, video: false } })).body.token;
    const annToken = await tokenOf(ann);
    const benToken = await tokenOf(ben);
    const annPeer = await enter(annToken);
    const benPeer = await enter(benToken);
    const benSid = benPeer.messages.find((m) => m.case === 'join').value.participant.sid;
    return { ann, ben, match, annToken, benToken, annPeer, benPeer, benSid };
  };

  // [what ends the right, what it does, whether Ann loses hers too]
  const ENDINGS = [
    ['Ben is blocked from the match', (w) => b.call('PATCH', '/match/block', { token: w.ann.token,
      body: { matchId: w.match, userId: w.ben.id } }), false],
    ['Ben leaves the match', (w) => b.connect(w.ben.token).then((socket) => socket.emit('match:leave_match', w.match)),
      false],
    ['Ben deletes his account', (w) => b.call('DELETE', '/super/user', { token: w.ben.token,
      body: { password: 'secret-1' } }), false],
    ['the match ends', (w) => b.ctx.social.finishMatch(b.ctx.store.matchRow(w.match)), true],
    ['the match is cancelled', (w) => b.call('DELETE', `/match/cancell/${w.match}`, { token: w.ann.token }), true],
  ];
  for (const [what, end, both] of ENDINGS) {
    it(`${what}: Ben is taken out of the room, the others see him leave, and his token joins no more`, async () => {
      const w = await twoInTheRoom();
      try {
        await end(w);
        await waitFor(() => w.benPeer.closed);
        assert.ok(w.benPeer.messages.some((m) => m.case === 'leave'
          && m.value.reason === lk.DisconnectReason.PARTICIPANT_REMOVED));
        if (both) {
          await waitFor(() => w.annPeer.closed);
        } else {
          await waitFor(() => sawLeave(w.annPeer, w.benSid));
          assert.equal(w.annPeer.closed, false);
        }
        await assert.rejects(enter(w.benToken), /refused: 401/);
        const validate = await fetch(`${b.ctx.media.url.replace('ws:', 'http:')}/rtc/validate`, {
          headers: { authorization: `Bearer ${w.benToken}` } });
        assert.equal(validate.status, 401);
        assert.match(await validate.text(), /no right to the room/);
      } finally {
        w.annPeer.ws.close();
        w.benPeer.ws.close();
      }
    });
  }

  it('a player of the running match still joins, and leaving and joining again works', async () => {
    const w = await twoInTheRoom();
    w.benPeer.ws.close();
    await waitFor(() => sawLeave(w.annPeer, w.benSid));
    const again = await enter(w.benToken);
    again.ws.close();
    w.annPeer.ws.close();
  });
});

// What one participant may cost the media server: signalling at a bounded rate, a bounded
// number of tracks, and nothing kept of it once it has left.
describe('live-room floods', () => {
  const WebSocket = require('ws');
  const lk = require('@livekit/protocol');
  const { Room, Participant } = require('../lib/media_server');

  const fakeSocket = () => ({ readyState: 1, sent: [], send(bytes) { this.sent.push(lk.SignalResponse.fromBinary(bytes)); },
    close() {} });

  it('a connection that floods the signalling is answered a bounded number of times and closed', async () => {
    const b = await startBackend();
    try {
      const ann = await b.signUp('flooder', [4]);
      const created = await b.call('POST', '/match/create', { token: ann.token, body: { title: 'Flood', description: '',
        date: new Date(Date.now() + 86400000).toISOString(), inviteds: [], game: 1003, platform: 4, duration: 60,
        lanEnabled: false } });
      b.ctx.social.startMatch(b.ctx.store.matchRow(created.body._id));
      const { token } = (await b.call('POST', '/match/join-live-room', { token: ann.token,
        body: { match: created.body._id, audio: false, video: false } })).body;
      const ws = new WebSocket(`${b.ctx.media.url}/rtc?access_token=${token}`);
      const PINGS = 20000;
      let pongs = 0;
      let closed = false;
      // Over once the connection closes, or once every ping was answered (what a server without
      // a bound does).
      const over = new Promise((resolve) => {
        ws.on('message', (data) => {
          if (lk.SignalResponse.fromBinary(new Uint8Array(data)).message.case === 'pong') pongs += 1;
          if (pongs === PINGS) resolve();
        });
        ws.once('close', () => {
          closed = true;
          resolve();
        });
      });
      await new Promise((resolve) => ws.once('open', resolve));
      const ping = Buffer.from(new lk.SignalRequest({ message: { case: 'ping', value: 1n } }).toBinary());
      for (let i = 0; i < PINGS; i += 1) ws.send(ping);
      await over;
      assert.ok(closed);
      assert.ok(pongs < 2000, `${pongs} pongs`);
      assert.equal((await b.call('GET', '/health')).status, 200);
    } finally {
      await b.close();
    }
  });

  it('a participant publishes a bounded number of tracks', () => {
    const room = new Room('tracks');
    const s = fakeSocket();
    const ann = new Participant(room, s, 'ann', 'ann');
    try {
      room.join(ann);
      for (let i = 0; i < 5000; i += 1) {
        ann.onAddTrack(new lk.AddTrackRequest({ cid: `mic-${i}`, name: 'mic', type: lk.TrackType.AUDIO }));
      }
      assert.equal(ann.tracks.size, 64);
      assert.equal(s.sent.filter((m) => m.message.case === 'trackPublished').length, 64);
    } finally {
      room.leave(ann);
      room.close();
    }
  });

  it('a participant that leaves a room others stay in leaves nothing of its own behind', () => {
    const room = new Room('left');
    const ann = new Participant(room, fakeSocket(), 'ann', 'ann');
    const ben = new Participant(room, fakeSocket(), 'ben', 'ben');
    try {
      room.join(ann);
      room.join(ben);
      for (let i = 0; i < 50; i += 1) {
        ben.onAddTrack(new lk.AddTrackRequest({ cid: `cam-${i}`, name: 'cam', type: lk.TrackType.VIDEO }));
      }
      room.leave(ben);
      assert.ok(!room.peers.has(ben.publisher) && !room.peers.has(ben.subscriber));
      assert.deepEqual([ben.tracks.size, ben.byCid.size], [0, 0]);
      assert.ok(room.peers.has(ann.publisher));
    } finally {
      room.leave(ann);
      room.close();
    }
  });
});

// A track its publisher stops sending is unpublished: the others stop receiving it and hear
// from the participant's update, which no longer names it, that it is gone.
describe('live-room media server unpublishing', () => {
  const werift = require('werift');
  const lk = require('@livekit/protocol');
  const { Room, Participant } = require('../lib/media_server');

  const socket = () => ({ readyState: 1, sent: [], send(bytes) { this.sent.push(lk.SignalResponse.fromBinary(bytes)); },
    close() {} });
  const of = (s, kind) => s.sent.filter((m) => m.message.case === kind).map((m) => m.message.value);
  const waitFor = async (what) => {
    for (let i = 0; i < 300 && !what(); ++i) await new Promise((r) => setTimeout(r, 10));
    assert.ok(what());
  };

  it('tells the others and stops forwarding when the publisher\'s offer no longer sends the track', async () => {
    const room = new Room('unpublishing');
    const annSocket = socket();
    const benSocket = socket();
    const ann = new Participant(room, annSocket, 'ann', 'ann');
    const ben = new Participant(room, benSocket, 'ben', 'ben');
    const publisher = new werift.RTCPeerConnection();
    const subscriber = new werift.RTCPeerConnection();
    try {
      room.join(ann);
      room.join(ben);
      const screen = new werift.MediaStreamTrack({ kind: 'video' });
      const sender = publisher.addTrack(screen, new werift.MediaStream({ id: 'screen-stream' }));
      await publisher.setLocalDescription(await publisher.createOffer());
      // The publisher names its track in the offer's msid line; that name is its cid.
      const cid = /a=msid:\S+ (\S+)/.exec(publisher.localDescription.sdp)[1];
      ann.onAddTrack(new lk.AddTrackRequest({ cid, name: 'screen', type: lk.TrackType.VIDEO,
        source: lk.TrackSource.SCREEN_SHARE }));
      const sid = ann.byCid.get(cid);
      const offer = async () => {
        if (publisher.signalingState === 'stable') await publisher.setLocalDescription(await publisher.createOffer());
        await ann.onSignal(new lk.SignalRequest({ message: { case: 'offer',
          value: new lk.SessionDescription({ type: 'offer', sdp: publisher.localDescription.sdp }) } }).toBinary());
        await publisher.setRemoteDescription(of(annSocket, 'answer').at(-1));
      };
      await offer();
      // As if its media had come: announced and forwarded to Ben.
      const published = ann.tracks.get(sid);
      published.announced = true;
      room.announce(ann);
      ben.forward(ann, published);
      assert.ok(ben.forwarded.has(sid));
      await waitFor(() => of(benSocket, 'offer').length === 1);
      await subscriber.setRemoteDescription({ type: 'offer', sdp: of(benSocket, 'offer')[0].sdp });
      await subscriber.setLocalDescription(await subscriber.createAnswer());
      await ben.onSignal(new lk.SignalRequest({ message: { case: 'answer',
        value: new lk.SessionDescription({ type: 'answer', sdp: subscriber.localDescription.sdp }) } }).toBinary());
      const updatesBefore = of(benSocket, 'update').length;
      const offersBefore = of(benSocket, 'offer').length;

      // An offer that still sends it changes nothing.
      await offer();
      assert.ok(ann.tracks.has(sid));
      assert.equal(of(benSocket, 'update').length, updatesBefore);

      publisher.removeTrack(sender);
      await offer();
      assert.ok(!ann.tracks.has(sid));
      assert.ok(!ben.forwarded.has(sid));
      assert.equal(published.sinks.size, 0);
      const update = of(benSocket, 'update').at(-1);
      assert.equal(of(benSocket, 'update').length, updatesBefore + 1);
      const annSeen = update.participants.find((p) => p.identity === 'ann');
      assert.ok(annSeen && !annSeen.tracks.some((t) => t.sid === sid), 'the update no longer names the track');
      // Ben's connection is offered anew without it.
      await waitFor(() => of(benSocket, 'offer').length > offersBefore);
      const last = of(benSocket, 'offer').at(-1).sdp;
      assert.ok(!last.split(/\r?\n(?=m=)/).some((section) => section.includes(`${ann.sid}|${sid}`)
        && /^a=(sendonly|sendrecv)/m.test(section)));
    } finally {
      room.leave(ben);
      room.leave(ann);
      room.close();
      await publisher.close();
      await subscriber.close();
    }
  });
});
