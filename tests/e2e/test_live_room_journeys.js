'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor, signInThroughApp } = require('./harness');

// The live room through the real room client and the backend's own media server, with the
// scripted devices' tone and frames (this machine has no camera or microphone).
describe('live room journeys', { skip }, () => {
  const devices = { TERVALIN_SCRIPTED_ROOM: 'devices' };

  const switchMediaOn = async (hook) => {
    await hook.click('sideNavSettings');
    await hook.waitForRoute('/settings');
    await hook.click('settings_card_media');
    await hook.waitForRoute('/settings/media');
    for (const name of ['camera_switch', 'microphone_switch']) {
      await waitFor(`the ${name} ready`, async () => {
        const control = await hook.must({ cmd: 'read', name });
        return control.visible && control.enabled;
      });
      if (!(await hook.must({ cmd: 'read', name })).checked) await hook.click(name);
      await waitFor(`the ${name} on`, async () => (await hook.must({ cmd: 'read', name })).checked);
    }
  };

  // The tile of a participant, as a screen reader names it: its name, then maybe its user name.
  const inTileOf = async (hook, who, name) => {
    for (const label of who) {
      const reply = await hook.send({ cmd: 'read', name, within: label });
      if (reply.ok) return reply;
    }
    return null;
  };

  it('a player who joined with the camera off turns it on from the room and the other sees the video', async () => {
    const session = await startSession();
    try {
      const ann = await session.createUser({ username: 'ann_cam', name: 'Ann Cam', platforms: [4] });
      const ben = await session.createUser({ username: 'ben_cam', name: 'Ben Cam', platforms: [4] });
      const match = await session.createMatch({ user: ann.user._id, title: 'Camera later', joined: [ben.user._id] });
      await session.setMatchStatus(match._id, 'running');
      const a = await session.launch({ env: devices });
      const b = await session.launch({ env: devices });
      await signInThroughApp(a.hook, 'ann_cam', ann.password);
      await signInThroughApp(b.hook, 'ben_cam', ben.password);
      for (const app of [a, b]) {
        await app.hook.must({ cmd: 'go', location: `/match/${match._id}` });
        await waitFor('the join button usable', async () => {
          const button = await app.hook.send({ cmd: 'read', name: 'liveRoomJoinButton' });
          return button.ok && button.visible && button.enabled;
        });
        await app.hook.click('liveRoomJoinButton');
      }
      // Ann reaches her camera's switch in the room's controls and presses Space.
      await waitFor('Ann\'s camera switch', async () => {
        const toggle = await a.hook.send({ cmd: 'read', label: 'Enable camera' });
        return toggle.ok && toggle.visible && toggle.enabled;
      });
      await a.hook.must({ cmd: 'key', key: 'Space', label: 'Enable camera' });
      await waitFor('Ann\'s camera on in her controls', async () => {
        const toggle = await a.hook.send({ cmd: 'read', label: 'Disable camera' });
        return toggle.ok && toggle.visible;
      });
      const names = [ann.user.name, `${ann.user.name} ${ann.user.username}`, ann.user.username,
        `${ann.user.name} @${ann.user.username}`];
      await waitFor('Ann\'s video on Ben\'s screen', async () => {
        const video = await inTileOf(b.hook, names, 'participantVideo');
        return video && video.visible;
      }, 30000);
      await a.hook.send({ cmd: 'quit' });
      await b.hook.send({ cmd: 'quit' });
    } finally {
      await session.stop();
      for (const handle of process._getActiveHandles()) {
        if (handle.constructor.name === 'Socket' && typeof handle.address === 'function' && handle.type === 'udp4') {
          handle.unref();
        }
      }
    }
  });

  it('two players join a running match\'s room, each sees the other\'s video and speaking frame, and a lost media server ends the room until they join again', async () => {
    const session = await startSession();
    try {
      const ann = await session.createUser({ username: 'ann_live', name: 'Ann Live', platforms: [4] });
      const ben = await session.createUser({ username: 'ben_live', name: 'Ben Live', platforms: [4] });
      const match = await session.createMatch({ user: ann.user._id, title: 'Live room', joined: [ben.user._id] });
      await session.setMatchStatus(match._id, 'running');
      const a = await session.launch({ env: devices });
      const b = await session.launch({ env: devices });
      await signInThroughApp(a.hook, 'ann_live', ann.password);
      await signInThroughApp(b.hook, 'ben_live', ben.password);

      for (const app of [a, b]) {
        await switchMediaOn(app.hook);
        await app.hook.must({ cmd: 'go', location: `/match/${match._id}` });
        await app.hook.waitForWidget('liveRoomJoinButton');
        await waitFor('the join button usable', async () => {
          const button = await app.hook.must({ cmd: 'read', name: 'liveRoomJoinButton' });
          return button.visible && button.enabled;
        });
        await app.hook.click('liveRoomJoinButton');
      }

      const names = (user) => [user.name, `${user.name} ${user.username}`, user.username, `${user.name} @${user.username}`];
      for (const [app, other] of [[a, ben.user], [b, ann.user]]) {
        await waitFor(`${other.username}'s video on the other's screen`, async () => {
          const video = await inTileOf(app.hook, names(other), 'participantVideo');
          return video && video.visible;
        }, 30000);
        await waitFor(`${other.username}'s speaking frame`, async () => {
          const frame = await inTileOf(app.hook, names(other), 'speakingFrame');
          return frame && frame.visible;
        }, 30000);
      }
      // The media server forwards each one's video and audio to the other.
      const room = session.backend.ctx.media.rooms.get(match._id);
      assert.ok(room, 'the room is open');
      for (const participant of room.participants.values()) assert.equal(participant.forwarded.size, 2);

      // The media server goes mid-call: each stage says the room is disconnected and the side
      // bar's room controls go; once the server is back, joining again brings the video back.
      const media = session.backend.ctx.media;
      const { hostname, port } = new URL(media.url);
      media.close();
      for (const app of [a, b]) {
        await app.hook.waitForText('roomStatusText', (text) => text === 'Disconnected');
        await waitFor('the side bar\'s room controls gone', async () => {
          const open = await app.hook.send({ cmd: 'read', name: 'sidebarRoomOpenRow' });
          return !open.ok || !open.visible;
        });
      }
      await media.listen(Number(port), hostname);
      for (const app of [a, b]) {
        await app.hook.must({ cmd: 'go', location: `/match/${match._id}` });
        await waitFor('the join button usable again', async () => {
          const button = await app.hook.send({ cmd: 'read', name: 'liveRoomJoinButton' });
          return button.ok && button.visible && button.enabled;
        });
        await app.hook.click('liveRoomJoinButton');
      }
      for (const [app, other] of [[a, ben.user], [b, ann.user]]) {
        await waitFor(`${other.username}'s video again after the server came back`, async () => {
          const video = await inTileOf(app.hook, names(other), 'participantVideo');
          return video && video.visible;
        }, 30000);
      }

      await a.hook.send({ cmd: 'quit' });
      await b.hook.send({ cmd: 'quit' });
    } finally {
      await session.stop();
      // The stand-in media server's WebRTC stack (werift) may leave the UDP sockets of a
      // closed connection open, which would keep this file's process alive after its tests.
      for (const handle of process._getActiveHandles()) {
        if (handle.constructor.name === 'Socket' && typeof handle.address === 'function' && handle.type === 'udp4') {
          handle.unref();
        }
      }
    }
  });
});
