'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor, signInThroughApp: signIn } = require('./harness');

// The live room's journeys, on the scripted devices and room the harness asks for (this
// machine has no camera or microphone).
describe('room journeys', { skip }, () => {
  const seeded = { backendArgs: ['--seed'] };
  const scripted = { TERVALIN_SCRIPTED_ROOM: '1' };

  const openMediaSettings = async (hook) => {
    await hook.click('sideNavSettings');
    await hook.waitForRoute('/settings');
    await hook.click('settings_card_media');
    await hook.waitForRoute('/settings/media');
  };

  // The switch's and the picker's state as the hook reads them.
  const read = async (hook, name) => hook.must({ cmd: 'read', name });

  it('keeps the camera and microphone chosen in media settings across a restart', async () => {
    const session = await startSession(seeded);
    try {
      const first = await session.launch({ env: scripted });
      await signIn(first.hook, 'alice');
      await openMediaSettings(first.hook);
      // The page picks the first devices when it opens; the switches start off.
      await waitFor('the camera switch', async () => {
        const camera = await read(first.hook, 'camera_switch');
        return camera.visible && camera.enabled && camera.checked === false;
      });
      await first.hook.click('camera_switch');
      await first.hook.waitForWidget('camera_picker');
      await waitFor('the first camera chosen', async () =>
        (await read(first.hook, 'camera_picker')).description === 'Scripted Camera One');
      await first.hook.press('Down', 'camera_picker');
      await waitFor('the second camera chosen', async () =>
        (await read(first.hook, 'camera_picker')).description === 'Scripted Camera Two');
      await first.hook.click('microphone_switch');
      await first.hook.waitForWidget('microphone_picker');
      await waitFor('the microphone on', async () => (await read(first.hook, 'microphone_switch')).checked);
      await first.hook.send({ cmd: 'quit' });
      assert.deepEqual(await first.exited(), { code: 0, signal: null });

      const again = await session.launch({ env: scripted, box: first.box });
      const route = await waitFor('a page after the restart', async () => {
        const now = await again.hook.route();
        return now === '/home-user' || now === '/welcome' ? now : null;
      });
      if (route === '/welcome') await signIn(again.hook, 'alice');
      await openMediaSettings(again.hook);
      await waitFor('the same choices', async () => {
        const camera = await read(again.hook, 'camera_switch');
        const picker = await read(again.hook, 'camera_picker');
        const microphone = await read(again.hook, 'microphone_switch');
        const microphones = await read(again.hook, 'microphone_picker');
        return camera.checked && picker.visible && picker.description === 'Scripted Camera Two'
          && microphone.checked && microphones.visible && microphones.description === 'Scripted Microphone One';
      });
      await again.hook.send({ cmd: 'quit' });
      assert.deepEqual(await again.exited(), { code: 0, signal: null });
    } finally {
      await session.stop();
    }
  });

  // The room's other side is the scripted room's, played through the hook's "room" command.
  const roomState = async (hook) => hook.must({ cmd: 'room', action: 'state' });
  const shown = async (hook, name) => {
    try {
      return (await hook.must({ cmd: 'read', name })).visible;
    } catch {
      return false;
    }
  };

  it('joins a running match, sees a partner speak, keeps the room while browsing and leaves', async () => {
    const session = await startSession(seeded);
    try {
      const { store } = session.backend.ctx;
      const alice = store.userByLogin('alice');
      const bruno = store.userByLogin('bruno');
      const match = await session.createMatch({ user: alice.id, title: 'Room night', joined: [bruno.id] });
      await session.setMatchStatus(match._id, 'running');

      const app = await session.launch({ env: scripted });
      await signIn(app.hook, 'alice');
      await app.hook.send({ cmd: 'go', location: `/match/${match._id}` });
      await app.hook.waitForRoute(`/match/${match._id}`);
      await waitFor('the live-room card', async () => shown(app.hook, 'liveRoomJoinButton'));
      await app.hook.click('liveRoomJoinButton');
      await app.hook.waitForRoute('/room');
      await waitFor('the room joined', async () => (await roomState(app.hook)).status === 'LiveKitStatus.connected');
      await waitFor('the stage, alone', async () => shown(app.hook, 'roomWaitingParticipants'));

      await app.hook.must({ cmd: 'room', action: 'join', identity: bruno.id, name: 'bruno' });
      await waitFor('the partner in the main area', async () => {
        const tile = await app.hook.must({ cmd: 'read', name: 'roomMainTile' });
        return tile.visible && tile.label === bruno.name;
      });
      await app.hook.must({ cmd: 'room', action: 'speak', identity: bruno.id, level: 0.9 });
      await waitFor('the partner speaking', async () => shown(app.hook, 'speakingFrame'));

      // Browsing keeps the room, with its controls in the side bar.
      await app.hook.click('sideNavMatches');
      await app.hook.waitForRoute('/matches');
      const control = await waitFor('the side bar\'s room controls', async () => {
        if (await shown(app.hook, 'sidebarRoomOpen')) return 'sidebarRoomOpen';
        if (await shown(app.hook, 'sidebarRoomOpenRow')) return 'sidebarRoomOpenRow';
        return null;
      });
      assert.equal((await roomState(app.hook)).status, 'LiveKitStatus.connected');
      await app.hook.click(control);
      await waitFor('the room page again', async () => (await app.hook.route()).startsWith('/room'));
      await waitFor('the partner still there', async () => shown(app.hook, 'roomMainTile'));

      // Leaving from the stage asks first, then closes the page and the room.
      await app.hook.click('roomLeaveButton');
      await app.hook.waitForWidget('dialogConfirm');
      await app.hook.click('dialogConfirm');
      await waitFor('the room left', async () => (await roomState(app.hook)).status === 'LiveKitStatus.disconnected');
      await app.hook.waitForRoute('/matches');
      assert.equal(await shown(app.hook, 'sidebarRoomOpen') || await shown(app.hook, 'sidebarRoomOpenRow'), false);

      await app.hook.send({ cmd: 'go', location: `/match/${match._id}` });
      await app.hook.waitForRoute(`/match/${match._id}`);
      await waitFor('the card offered again', async () => shown(app.hook, 'liveRoomJoinButton'));
      await app.hook.send({ cmd: 'quit' });
      assert.deepEqual(await app.exited(), { code: 0, signal: null });
    } finally {
      await session.stop();
    }
  });
});
