'use strict';

// The keyboard alone, as a person without a mouse meets the app: each form opens with the
// keyboard on its first field, Tab walks the controls in the order they are read, and Enter
// presses the focused button. The hook only reads which control has the keyboard.
const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor } = require('./harness');

async function focused(hook) {
  return hook.must({ cmd: 'focus' });
}

// The names met by pressing Tab `count` times from where the keyboard is, that one first.
async function tabWalk(hook, count) {
  const names = [(await focused(hook)).accessibleName];
  for (let i = 0; i < count; i += 1) {
    await hook.press('Tab');
    names.push((await focused(hook)).accessibleName);
  }
  return names;
}

// Tab until the control of that name has the keyboard (at most `limit` presses).
async function tabTo(hook, name, limit = 40) {
  for (let i = 0; i < limit; i += 1) {
    if ((await focused(hook)).accessibleName === name) return;
    await hook.press('Tab');
  }
  throw new Error(`Tab never reached ${name}`);
}

describe('the keyboard alone', { skip }, () => {
  it('signs in and opens the new-match wizard by Tab and Enter', async () => {
    const session = await startSession({ backendArgs: ['--seed'] });
    try {
      const { hook } = await session.launch();
      await hook.waitForRoute('/welcome');
      await tabTo(hook, 'Login');
      await hook.press('Enter');
      await hook.waitForRoute('/login');
      // The sign-in page opens on the user name.
      await waitFor('the user name to have the keyboard',
        async () => (await focused(hook)).accessibleName === 'Username or Email');
      assert.deepEqual(await tabWalk(hook, 5),
        ['Username or Email', 'Password', 'Show password', 'Login', 'Forgot password?', 'Register here']);
      await hook.press('Tab');
      await tabTo(hook, 'Username or Email');
      await hook.type('username_edit', 'alice');
      await hook.press('Tab');
      assert.equal((await focused(hook)).accessibleName, 'Password');
      await hook.type('password_edit', 'tervalin-demo');
      await tabTo(hook, 'Login');
      await hook.press('Enter');
      await hook.waitForRoute('/home-user');
      await tabTo(hook, 'Create Match!', 80);
      await hook.press('Enter');
      await hook.waitForRoute('/new');
      // The wizard opens on its first platform.
      const chip = await waitFor('a platform to have the keyboard', async () => {
        const now = await focused(hook);
        return now.focused && /Chip/.test(now.type) ? now : null;
      }, 10000).catch(async (e) => { throw new Error(`${e.message}; focused: ${JSON.stringify(await focused(hook))}`); });
      assert.ok(chip.accessibleName);
    } finally {
      await session.stop();
    }
  });
});
