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
});
