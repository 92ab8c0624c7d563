'use strict';

// A small stand-in for the live room's media server, for tests and the run command on one
// machine: the media server protocol's signalling (its messages from "@livekit/protocol") over
// a websocket, tokens checked with "livekit-server-sdk", and a selective forwarder over werift
// that sends each published track on to the room's other participants. Loopback only, a
// handful of participants, one layer of each video track: it stands at the machine's edge like
// the fake LAN daemon and is no product.

const crypto = require('crypto');
const http = require('http');
const os = require('os');
const { WebSocketServer } = require('ws');
const werift = require('werift');
const lk = require('@livekit/protocol');
const { AccessToken, TokenVerifier } = require('livekit-server-sdk');
const { TokenBucket } = require('./limits');

const VERSION = '1.8.0';
// The simulcast layers a publisher may send, best last: the forwarder takes the best it gets.
const LAYER_RANK = { q: 1, h: 2, f: 3 };
const KEYFRAME_INTERVAL_MS = 2000;
// Who speaks, from the audio level each packet carries (RFC 6464: 0 is the loudest, 127
// silence, in -dBov): louder than this over the last window counts as speaking.
const AUDIO_LEVEL_URI = 'urn:ietf:params:rtp-hdrext:ssrc-audio-level';
const SPEAKING_DBOV = 50;
const SPEAKER_WINDOW_MS = 300;
// Per signalling connection: a burst of this many messages, then this many a second (a client
// sends a ping every few seconds and a few dozen candidates and descriptions as it joins).
// A connection that goes on sending past that is closed.
const SIGNAL_RATE = { burst: 200, perSecond: 50 };
const SIGNAL_FLOOD_DROPS = 1000;
// The tracks one participant may publish (a microphone, a camera, a screen and its sound, with
// room for devices switched during a call).
const MAX_TRACKS = 64;

function newId(prefix) {
  return prefix + crypto.randomBytes(6).toString('hex');
}

function log(line) {
  process.stderr.write(`media-server: ${line}\n`);
}

function ownAddresses() {
  const addresses = new Set(['127.0.0.1']);
  for (const list of Object.values(os.networkInterfaces())) {
    for (const entry of list || []) if (entry.family === 'IPv4') addresses.add(entry.address);
  }
  return addresses;
}

// werift's close first ends the data channels' association and DTLS, which may wait for ever
// once the client has gone; the ICE sockets then stay open and keep the process alive. After
// a second the ICE transports are stopped without them.
function closePeer(peer) {
  const closing = peer.close().catch(() => {});
  const timer = setTimeout(() => {
    for (const transport of peer.iceTransports || []) Promise.resolve(transport.stop()).catch(() => {});
  }, 1000);
  timer.unref();
  closing.then(() => clearTimeout(timer));
}

function peerConfig() {
  return {
    // No STUN or TURN server: the clients get none (the join's ICE servers are empty), and our
    // side gathers only its host candidates. werift asks a public STUN server for a reflexive
    // candidate whenever a full ICE agent is given none, so ours is a lite one, as media
    // servers' usually are: the clients run the checks, from their own addresses.
    iceServers: [],
    iceLite: true,
    // Peers of this machine only: the client library offers no loopback candidates, so media
    // goes over this machine's own addresses, and a pair with any other address is not tried.
    iceUseIpv4: true,
    iceUseIpv6: false,
    iceUseLinkLocalAddress: false,
    iceFilterCandidatePair: (pair) => ownAddresses().has(pair.remoteCandidate.host),
    codecs: {
      audio: [new werift.RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2 })],
      video: [new werift.RTCRtpCodecParameters({
        mimeType: 'video/VP8', clockRate: 90000,
        rtcpFeedback: [{ type: 'nack' }, { type: 'nack', parameter: 'pli' }, { type: 'goog-remb' }],
      })],
    },
    headerExtensions: {
      video: [werift.useSdesMid(), werift.useSdesRTPStreamId(), werift.useRepairedRtpStreamId()],
      audio: [werift.useSdesMid(), werift.useAudioLevelIndication()],
    },
  };
}

// The id an offer gives the audio level header extension, or null.
function audioLevelId(sdp) {
  for (const line of sdp.split(/\r?\n/)) {
    const match = /^a=extmap:(\d+)(?:\/\w+)? (\S+)/.exec(line);
    if (match && match[2] === AUDIO_LEVEL_URI) return Number(match[1]);
  }
  return null;
}

// The track id each m-section of an offer carries ("a=msid:<stream> <track>"), by mid.
function trackIdsByMid(sdp) {
  const ids = new Map();
  let mid = null;
  for (const line of sdp.split(/\r?\n/)) {
    if (line.startsWith('m=')) mid = null;
    else if (line.startsWith('a=mid:')) mid = line.slice(6).trim();
    else if (line.startsWith('a=msid:') && mid !== null) {
      const parts = line.slice(7).trim().split(/\s+/);
      ids.set(mid, parts[1] || parts[0]);
    }
  }
  return ids;
}

// The track ids an offer still sends: those of m-sections whose direction includes sending.
// A track the publisher removed stays in the offer as a section that only receives (or is
// inactive), which is how the media server protocol's clients unpublish.
function sendingTrackIds(sdp) {
  const ids = new Set();
  const sections = sdp.split(/\r?\n(?=m=)/).filter((section) => section.startsWith('m='));
  for (const section of sections) {
    const lines = section.split(/\r?\n/);
    const quiet = lines.some((line) => line === 'a=recvonly' || line === 'a=inactive');
    if (quiet || /^m=\S+ 0 /.test(lines[0])) continue;
    for (const line of lines) {
      if (!line.startsWith('a=msid:')) continue;
      const parts = line.slice(7).trim().split(/\s+/);
      ids.add(parts[1] || parts[0]);
    }
  }
  return ids;
}

// The URL of a request, or null when its target is no URL.
function requestUrl(req) {
  try {
    return new URL(req.url, 'http://localhost');
  } catch {
    return null;
  }
}

// The mids of the m-sections an offer rejects (port 0).
function rejectedMids(sdp) {
  const mids = new Set();
  let rejected = false;
  for (const line of sdp.split(/\r?\n/)) {
    if (line.startsWith('m=')) rejected = /^m=\S+ 0 /.test(line);
    else if (line.startsWith('a=mid:') && rejected) mids.add(line.slice(6).trim());
  }
  return mids;
}

// The answer with only the m-sections the offer rejects rejected: werift answers a section it
// has nothing to send on (the client's receive-only ones) with port 0, yet leaves it in the
// bundle, and the client then refuses the whole answer. Inactive on the discard port is the
// same refusal to send, without the rejection.
function rejectOnlyWhatOfferRejects(sdp, offerRejected) {
  const lines = sdp.split('\r\n');
  let mLine = -1;
  for (let i = 0; i < lines.length; i++) {
    if (lines[i].startsWith('m=')) mLine = i;
    else if (lines[i].startsWith('a=mid:') && mLine >= 0 && !offerRejected.has(lines[i].slice(6).trim())) {
      lines[mLine] = lines[mLine].replace(/^(m=\S+) 0 /, '$1 9 ');
    }
  }
  return lines.join('\r\n');
}

// The token of a request: the "Authorization: Bearer" header, or the "access_token" parameter.
function tokenOf(req, url) {
  const header = req.headers.authorization || '';
  if (header.startsWith('Bearer ')) return header.slice(7).trim();
  return url.searchParams.get('access_token');
}

class Participant {
  constructor(room, socket, identity, name) {
    this.room = room;
    this.socket = socket;
    this.sid = newId('PA_');
    this.identity = identity;
    this.name = name;
    this.joinedAt = BigInt(Math.floor(Date.now() / 1000));
    this.version = 1;
    this.tracks = new Map(); // track sid -> published track
    this.byCid = new Map(); // the publisher's own id of a track -> its track sid
    this.forwarded = new Map(); // track sid of another's track -> the track we send it on
    this.publisher = new werift.RTCPeerConnection(peerConfig());
    this.subscriber = new werift.RTCPeerConnection(peerConfig());
    room.peers.add(this.publisher);
    room.peers.add(this.subscriber);
    this.subscriberBusy = false;
    this.subscriberAgain = false;
    this.midTracks = new Map();
    this.audioLevelId = null;
    this.loudest = 127; // the loudest level of the current window, in -dBov
    this.gone = false;
    this.wirePeer(this.publisher, lk.SignalTarget.PUBLISHER);
    this.wirePeer(this.subscriber, lk.SignalTarget.SUBSCRIBER);
    this.publisher.onTrack.subscribe((track) => this.onMedia(track));
  }

  wirePeer(peer, target) {
    peer.onIceCandidate.subscribe((candidate) => {
      if (!candidate) return;
      const init = candidate.toJSON ? candidate.toJSON() : candidate;
      this.send('trickle', new lk.TrickleRequest({ candidateInit: JSON.stringify(init), target }));
    });
  }

  info() {
    const tracks = [...this.tracks.values()].filter((t) => t.announced).map((t) => t.info);
    return new lk.ParticipantInfo({
      sid: this.sid, identity: this.identity, name: this.name, state: lk.ParticipantInfo_State.ACTIVE,
      tracks, joinedAt: this.joinedAt, version: this.version,
      permission: new lk.ParticipantPermission({ canSubscribe: true, canPublish: true, canPublishData: true }),
      isPublisher: tracks.length > 0,
    });
  }

  send(kind, value) {
    if (this.gone || this.socket.readyState !== 1) return;
    this.socket.send(new lk.SignalResponse({ message: { case: kind, value } }).toBinary());
  }

  async onSignal(data) {
    let request;
    try {
      request = lk.SignalRequest.fromBinary(new Uint8Array(data));
    } catch (error) {
      log(`a malformed signal message from ${this.identity} was dropped: ${error.message}`);
      return;
    }
    const { case: kind, value } = request.message;
    switch (kind) {
      case 'offer': return this.onPublisherOffer(value);
      case 'answer': return this.onSubscriberAnswer(value);
      case 'trickle': return this.onTrickle(value);
      case 'addTrack': return this.onAddTrack(value);
      case 'mute': return this.onMute(value);
      case 'subscription': return this.onSubscription(value);
      case 'leave': return this.room.leave(this);
      case 'ping': return this.send('pong', value);
      case 'pingReq': return this.send('pongResp', new lk.Pong({ lastPingTimestamp: value.timestamp,
        timestamp: BigInt(Date.now()) }));
      default: return undefined;
    }
  }

  async onPublisherOffer(offer) {
    for (const [mid, id] of trackIdsByMid(offer.sdp)) this.midTracks.set(mid, id);
    // A track offered before and no longer sent was unpublished: the others are told.
    const sending = sendingTrackIds(offer.sdp);
    for (const [sid, published] of [...this.tracks]) {
      if (sending.has(published.cid)) published.offered = true;
      else if (published.offered) this.unpublish(sid);
    }
    const levelId = audioLevelId(offer.sdp);
    if (levelId !== null) this.audioLevelId = levelId;
    await this.publisher.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
    const answer = await this.publisher.createAnswer();
    const sdp = rejectOnlyWhatOfferRejects(answer.sdp, rejectedMids(offer.sdp));
    await this.publisher.setLocalDescription({ type: 'answer', sdp });
    // werift hands an inactive transceiver's m-line to the next new section of an offer; the
    // client's next offer would then name a mid the publisher no longer has.
    for (const transceiver of this.publisher.getTransceivers()) transceiver.usedForSender = true;
    this.send('answer', new lk.SessionDescription({ type: 'answer', sdp, id: offer.id }));
  }

  async onSubscriberAnswer(answer) {
    await this.subscriber.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
    this.subscriberBusy = false;
    if (this.subscriberAgain) {
      this.subscriberAgain = false;
      await this.negotiateSubscriber();
    }
  }

  async onTrickle(trickle) {
    let init;
    try {
      init = JSON.parse(trickle.candidateInit);
    } catch {
      log(`a malformed candidate from ${this.identity} was dropped`);
      return;
    }
    if (!init || !init.candidate) return;
    const peer = trickle.target === lk.SignalTarget.SUBSCRIBER ? this.subscriber : this.publisher;
    try {
      await peer.addIceCandidate(init);
    } catch (error) {
      log(`a candidate of ${this.identity} was refused: ${error.message}`);
    }
  }

  onAddTrack(request) {
    if (this.tracks.size >= MAX_TRACKS) {
      log(`${this.identity} asked to publish more than ${MAX_TRACKS} tracks; refused`);
      return;
    }
    const sid = newId('TR_');
    const isVideo = request.type === lk.TrackType.VIDEO;
    const info = new lk.TrackInfo({
      sid, type: request.type, name: request.name, muted: request.muted, width: request.width,
      height: request.height, source: request.source, simulcast: false, disableDtx: request.disableDtx,
      mimeType: isVideo ? 'video/VP8' : 'audio/opus', stream: request.stream,
    });
    this.tracks.set(sid, { info, cid: request.cid, kind: isVideo ? 'video' : 'audio', layer: null, rank: 0,
      announced: false, sinks: new Set(), keyframes: null });
    this.byCid.set(request.cid, sid);
    this.send('trackPublished', new lk.TrackPublishedResponse({ cid: request.cid, track: info }));
  }

  onMedia(track) {
    const transceiver = this.publisher.getTransceivers().find((t) => t.receiver.tracks.includes(track));
    const cid = transceiver ? this.midTracks.get(transceiver.mid) : undefined;
    const sid = cid !== undefined ? this.byCid.get(cid) : undefined;
    const published = sid && this.tracks.get(sid);
    if (!published) {
      log(`media of ${this.identity} that no published track names was ignored`);
      return;
    }
    const rank = track.rid ? (LAYER_RANK[track.rid] || 0) : 4;
    if (published.layer && rank <= published.rank) return;
    published.layer = track;
    published.rank = rank;
    published.ssrc = track.ssrc;
    published.receiver = transceiver.receiver;
    track.onReceiveRtp.subscribe((rtp) => {
      if (published.layer !== track) return;
      // A layer named by rid learns its ssrc from its packets; keyframes are asked by it.
      published.ssrc = rtp.header.ssrc;
      if (published.kind === 'audio' && !published.info.muted && this.audioLevelId !== null) {
        const level = rtp.header.extensions.find((e) => e.id === this.audioLevelId);
        if (level && level.payload.length > 0) this.loudest = Math.min(this.loudest, level.payload[0] & 0x7f);
      }
      const bytes = rtp.serialize();
      for (const sink of published.sinks) sink.writeRtp(bytes);
    });
    if (published.kind === 'video') {
      const askKeyframe = () => {
        if (published.ssrc) published.receiver.sendRtcpPLI(published.ssrc).catch(() => {});
      };
      askKeyframe();
      if (!published.keyframes) published.keyframes = setInterval(askKeyframe, KEYFRAME_INTERVAL_MS);
    }
    if (!published.announced) {
      published.announced = true;
      this.version += 1;
      this.room.announce(this);
      for (const other of this.room.participants.values()) if (other !== this) other.forward(this, published);
    }
  }

  onMute(request) {
    const published = this.tracks.get(request.sid);
    if (!published) return;
    published.info.muted = request.muted;
    this.version += 1;
    this.room.announce(this);
  }

  // What this participant chose to receive: a track it gives up stops coming and leaves its
  // subscriber connection; one it wants back is sent again.
  onSubscription(update) {
    const sids = new Set([...update.trackSids, ...update.participantTracks.flatMap((p) => p.trackSids)]);
    for (const sid of sids) {
      const owner = [...this.room.participants.values()].find((p) => p !== this && p.tracks.get(sid)?.announced);
      if (!owner) {
        log(`${this.identity} chose a track no one else publishes (${sid}); ignored`);
        continue;
      }
      if (update.subscribe) this.forward(owner, owner.tracks.get(sid));
      else this.stopForwarding(sid);
    }
  }

  // Takes another's track off this participant's subscriber connection.
  stopForwarding(sid) {
    if (!this.forwarded.has(sid)) return;
    const { transceiver } = this.forwarded.get(sid);
    this.unforward(sid);
    // Its m-section goes quiet, so a later subscription offers the track anew.
    if (transceiver && !this.gone) this.subscriber.removeTrack(transceiver.sender);
    this.negotiateSubscriber().catch((error) => log(`offering ${this.identity} its tracks failed: ${error.message}`));
  }

  // A track this participant stopped publishing: no one receives it any more, and the others
  // learn from the participant's update, which no longer names it, that it is gone.
  unpublish(sid) {
    const published = this.tracks.get(sid);
    if (!published) return;
    this.tracks.delete(sid);
    if (this.byCid.get(published.cid) === sid) this.byCid.delete(published.cid);
    if (published.keyframes) clearInterval(published.keyframes);
    for (const other of this.room.participants.values()) if (other !== this) other.stopForwarding(sid);
    published.sinks.clear();
    published.layer = null;
    if (published.announced) {
      this.version += 1;
      this.room.announce(this);
    }
    log(`${this.identity} unpublished ${sid}`);
  }

  // Sends another participant's track to this one on its subscriber connection.
  forward(owner, published) {
    if (this.gone || this.forwarded.has(published.info.sid)) return;
    // The stream id "participant sid|track sid" is how the client finds the track's publication.
    const streamId = `${owner.sid}|${published.info.sid}`;
    const out = new werift.MediaStreamTrack({ kind: published.kind, id: published.info.sid, streamId });
    const sender = this.subscriber.addTrack(out, new werift.MediaStream({ id: streamId }));
    const transceiver = this.subscriber.getTransceivers().find((t) => t.sender === sender);
    published.sinks.add(out);
    this.forwarded.set(published.info.sid, { out, transceiver, published });
    this.negotiateSubscriber().catch((error) => log(`offering ${this.identity} its tracks failed: ${error.message}`));
    if (published.kind === 'video') {
      setTimeout(() => {
        if (published.ssrc) published.receiver.sendRtcpPLI(published.ssrc).catch(() => {});
      }, 300);
    }
  }

  unforward(trackSid) {
    const entry = this.forwarded.get(trackSid);
    if (!entry) return;
    entry.published.sinks.delete(entry.out);
    entry.out.stop();
    this.forwarded.delete(trackSid);
  }

  async negotiateSubscriber() {
    if (this.gone) return;
    if (this.subscriberBusy) {
      this.subscriberAgain = true;
      return;
    }
    this.subscriberBusy = true;
    const offer = await this.subscriber.createOffer();
    await this.subscriber.setLocalDescription(offer);
    this.send('offer', new lk.SessionDescription({ type: 'offer', sdp: this.subscriber.localDescription.sdp }));
  }

  close() {
    this.gone = true;
    for (const published of this.tracks.values()) {
      if (published.keyframes) clearInterval(published.keyframes);
      published.sinks.clear();
    }
    for (const sid of [...this.forwarded.keys()]) this.unforward(sid);
    for (const peer of [this.publisher, this.subscriber]) closePeer(peer);
  }
}

class Room {
  constructor(name) {
    this.name = name;
    this.sid = newId('RM_');
    this.createdAt = BigInt(Math.floor(Date.now() / 1000));
    this.participants = new Map(); // identity -> Participant
    this.peers = new Set(); // every connection made for the room, closed with it
    this.speaking = new Map(); // sid -> level (0 to 1) of who spoke in the last window
    this.speakerTimer = setInterval(() => this.updateSpeakers(), SPEAKER_WINDOW_MS);
    this.speakerTimer.unref();
  }

  // Tells everyone who started or stopped speaking in the last window, with their levels.
  updateSpeakers() {
    const now = new Map();
    for (const participant of this.participants.values()) {
      if (participant.loudest < SPEAKING_DBOV) now.set(participant.sid, 1 - participant.loudest / SPEAKING_DBOV);
      participant.loudest = 127;
    }
    const started = [...now.keys()].some((sid) => !this.speaking.has(sid));
    const stopped = [...this.speaking.keys()].filter((sid) => !now.has(sid));
    this.speaking = now;
    if (!started && stopped.length === 0) return;
    // Every change names all who speak now, not only who started: a client may take the
    // message as the whole list of speakers.
    const speakers = [...now].map(([sid, level]) => new lk.SpeakerInfo({ sid, level, active: true }));
    for (const sid of stopped) speakers.push(new lk.SpeakerInfo({ sid, level: 0, active: false }));
    const update = new lk.SpeakersChanged({ speakers });
    for (const participant of this.participants.values()) participant.send('speakersChanged', update);
  }

  close() {
    clearInterval(this.speakerTimer);
    for (const peer of this.peers) closePeer(peer);
    this.peers.clear();
  }

  info() {
    return new lk.Room({ sid: this.sid, name: this.name, emptyTimeout: 300, creationTime: this.createdAt,
      numParticipants: this.participants.size });
  }

  join(participant) {
    const previous = this.participants.get(participant.identity);
    if (previous) this.leave(previous, lk.DisconnectReason.DUPLICATE_IDENTITY);
    const others = [...this.participants.values()];
    this.participants.set(participant.identity, participant);
    participant.send('join', new lk.JoinResponse({
      room: this.info(), participant: participant.info(), otherParticipants: others.map((o) => o.info()),
      serverVersion: VERSION, iceServers: [], subscriberPrimary: false, pingTimeout: 15, pingInterval: 5,
      serverInfo: new lk.ServerInfo({ edition: lk.ServerInfo_Edition.Standard, version: VERSION, protocol: 15 }),
    }));
    this.announce(participant);
    // Speaker changes are news: one who joins hears who speaks already.
    if (this.speaking.size > 0) {
      participant.send('speakersChanged', new lk.SpeakersChanged({
        speakers: [...this.speaking].map(([sid, level]) => new lk.SpeakerInfo({ sid, level, active: true })) }));
    }
    for (const other of others) {
      for (const published of other.tracks.values()) if (published.announced) participant.forward(other, published);
    }
    log(`${participant.identity} joined ${this.name} (${this.participants.size} in the room)`);
  }

  announce(participant) {
    const update = new lk.ParticipantUpdate({ participants: [participant.info()] });
    for (const other of this.participants.values()) if (other !== participant) other.send('update', update);
  }

  leave(participant, reason = lk.DisconnectReason.CLIENT_INITIATED) {
    if (this.participants.get(participant.identity) !== participant) return;
    this.participants.delete(participant.identity);
    participant.send('leave', new lk.LeaveRequest({ reason, action: lk.LeaveRequest_Action.DISCONNECT }));
    participant.close();
    const info = participant.info();
    info.state = lk.ParticipantInfo_State.DISCONNECTED;
    info.version = participant.version + 1;
    const update = new lk.ParticipantUpdate({ participants: [info] });
    for (const other of this.participants.values()) {
      for (const sid of participant.tracks.keys()) other.unforward(sid);
      other.send('update', update);
    }
    try {
      participant.socket.close();
    } catch {
      // Already closed.
    }
    // Nothing of the participant stays with the room once it is gone: its connections (and
    // through them the participant and everything it published) go while the room lives on.
    this.peers.delete(participant.publisher);
    this.peers.delete(participant.subscriber);
    participant.tracks.clear();
    participant.byCid.clear();
    participant.midTracks.clear();
    log(`${participant.identity} left ${this.name}`);
  }
}

class MediaServer {
  // The key and secret are made for this process: tokens of another run, or made without
  // them, are refused.
  constructor() {
    this.apiKey = newId('API');
    this.apiSecret = crypto.randomBytes(32).toString('base64url');
    this.verifier = new TokenVerifier(this.apiKey, this.apiSecret);
    this.rooms = new Map();
    this.server = null;
    this.url = null;
    // (identity, room name) -> whether that user may be in that room now; the backend sets it.
    this.mayJoin = () => true;
  }

  // A token that lets this identity join one room and publish and subscribe there.
  async token({ identity, name, room }) {
    const token = new AccessToken(this.apiKey, this.apiSecret, { identity, name, ttl: '6h' });
    token.addGrant({ roomJoin: true, room, canPublish: true, canSubscribe: true, canPublishData: true });
    return token.toJwt();
  }

  // The claims of a token that may join a room, or a thrown error saying why not.
  async admit(token) {
    if (!token) throw new Error('no access token');
    const claims = await this.verifier.verify(token);
    if (!claims.video || !claims.video.roomJoin || !claims.video.room || !claims.sub) {
      throw new Error('the token grants no room');
    }
    return claims;
  }

  listen(port = 0, host = '127.0.0.1') {
    const wss = new WebSocketServer({ noServer: true, maxPayload: 1 << 20 });
    this.server = http.createServer((req, res) => this.onHttp(req, res));
    this.server.on('upgrade', (req, socket, head) => this.onUpgrade(wss, req, socket, head));
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, host, () => {
        const address = this.server.address();
        this.url = `ws://${host}:${address.port}`;
        resolve(this.url);
      });
    });
  }

  close() {
    for (const room of this.rooms.values()) {
      for (const participant of [...room.participants.values()]) room.leave(participant, lk.DisconnectReason.SERVER_SHUTDOWN);
      room.close();
    }
    // A server started again opens its rooms anew.
    this.rooms.clear();
    if (this.server) this.server.close();
  }

  // A request's URL comes from whoever connects: one that is no URL ("GET http://[") is
  // answered 400, and no failure of a handler reaches the process.
  async onHttp(req, res) {
    try {
      const url = requestUrl(req);
      if (!url) {
        res.writeHead(400, { 'Content-Type': 'text/plain' }).end('bad request');
        return;
      }
      if (url.pathname === '/rtc/validate' || url.pathname === '/rtc/v1/validate') {
        try {
          const claims = await this.admit(tokenOf(req, url));
          if (!this.mayJoin(claims.sub, claims.video.room)) throw new Error('no right to the room');
          res.writeHead(200, { 'Content-Type': 'text/plain' }).end('success');
        } catch (error) {
          res.writeHead(401, { 'Content-Type': 'text/plain' }).end(`invalid token: ${error.message}`);
        }
        return;
      }
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    } catch (error) {
      log(`a request failed: ${error.message}`);
      if (!res.headersSent) res.writeHead(400, { 'Content-Type': 'text/plain' });
      res.end();
    }
  }

  async onUpgrade(wss, req, socket, head) {
    // A client that resets while its token is checked must not take the process with it.
    socket.on('error', () => {});
    const refuse = (status, text) => {
      socket.end(`HTTP/1.1 ${status}\r\nContent-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(text)}\r\n`
        + `Connection: close\r\n\r\n${text}`);
    };
    try {
      const url = requestUrl(req);
      if (!url) return refuse('400 Bad Request', 'bad request');
      // Only the first signalling path is spoken; clients fall back to it.
      if (url.pathname !== '/rtc') return refuse('404 Not Found', 'not found');
      let claims;
      try {
        claims = await this.admit(tokenOf(req, url));
      } catch (error) {
        log(`a join was refused: ${error.message}`);
        return refuse('401 Unauthorized', `invalid token: ${error.message}`);
      }
      // A token outlives the right it was made for: the right is asked again at every join.
      if (!this.mayJoin(claims.sub, claims.video.room)) {
        log(`${claims.sub} may no longer join ${claims.video.room}; refused`);
        return refuse('401 Unauthorized', 'invalid token: no right to the room');
      }
      if (socket.destroyed) return undefined;
      wss.handleUpgrade(req, socket, head, (ws) => this.welcome(ws, claims));
    } catch (error) {
      log(`an upgrade failed: ${error.message}`);
      if (!socket.destroyed) refuse('400 Bad Request', 'bad request');
    }
    return undefined;
  }

  welcome(ws, claims) {
    const roomName = claims.video.room;
    if (!this.rooms.has(roomName)) this.rooms.set(roomName, new Room(roomName));
    const room = this.rooms.get(roomName);
    const participant = new Participant(room, ws, claims.sub, claims.name || '');
    // Signalling is a few messages a second; a peer that sends far more is cut off before its
    // messages are even decoded, so it cannot keep the event loop from everyone else.
    const rate = new TokenBucket(SIGNAL_RATE);
    let dropped = 0;
    ws.on('message', (data) => {
      if (participant.gone) return;
      if (!rate.take()) {
        dropped += 1;
        if (dropped === SIGNAL_FLOOD_DROPS) {
          log(`${participant.identity} flooded the signalling; disconnected`);
          room.leave(participant, lk.DisconnectReason.SIGNAL_CLOSE);
          ws.terminate();
        }
        return;
      }
      participant.onSignal(data).catch((error) => {
        log(`a signal of ${participant.identity} failed: ${error.message}`);
      });
    });
    ws.on('close', () => {
      room.leave(participant);
      if (room.participants.size === 0 && this.rooms.get(roomName) === room) {
        room.close();
        this.rooms.delete(roomName);
      }
    });
    ws.on('error', () => {});
    room.join(participant);
  }

  // Removes every participant whose right to its room has ended since it joined (blocked from
  // the match, the match over, the account gone); the others see it leave.
  recheckRights() {
    for (const room of this.rooms.values()) {
      for (const participant of [...room.participants.values()]) {
        if (!this.mayJoin(participant.identity, room.name)) {
          log(`${participant.identity} lost the right to ${room.name}; removed`);
          room.leave(participant, lk.DisconnectReason.PARTICIPANT_REMOVED);
        }
      }
    }
  }
}

// Room and Participant are exported for the backend's own tests.
module.exports = { MediaServer, Room, Participant };
