'use strict';

// One journey through a real AT-SPI client: the accessibility bus of a D-Bus session, read as a
// screen reader reads it (atspi_probe.py), against the real binary on an X display of its own.
const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { spawn } = require('child_process');
const path = require('path');
const { skip, sandbox, envFor, sessionConfig, startSession, rest, APP } = require('./harness');

const KEYRING = 'printf tervalin | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"';

function runProbe(env) {
  return new Promise((resolve, reject) => {
    const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24 -nolisten tcp', 'dbus-run-session', ...sessionConfig(), '--',
      'sh', '-c', KEYRING, 'sh', '/usr/bin/python3', path.join(__dirname, 'atspi_probe.py'), APP],
    { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 240000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      if (code !== 0) reject(new Error(`the probe ended with ${code}: ${out}`));
      else resolve(JSON.parse(out.trim().split('\n').pop()));
    });
  });
}

describe('a screen reader', { skip }, () => {
  it('reads the welcome page and signs in page by their roles and names', async () => {
    const box = sandbox();
    try {
      const env = envFor(box, 'http://127.0.0.1:9', '');
      delete env.TERVALIN_AUTOMATION_SOCKET;
      delete env.QT_QPA_PLATFORM;
      const seen = await runProbe(env);
      const has = (list, role, name) => list.some(([r, n]) => r === role && n === name);
      assert.ok(has(seen.welcome, 'heading', 'Schedule games. Find your squad.'), JSON.stringify(seen.welcome));
      assert.ok(has(seen.welcome, 'push button', 'Login'), JSON.stringify(seen.welcome));
      assert.ok(has(seen.welcome, 'push button', 'Change language'), JSON.stringify(seen.welcome));
      assert.ok(seen.loginActions.length > 0);
      // Pressed through its accessible action, "Login" opened the sign-in page.
      assert.ok(has(seen.login, 'push button', 'Show password'), JSON.stringify(seen.login));
      assert.ok(seen.login.some(([r, n]) => r === 'text' && n === 'Password'), JSON.stringify(seen.login));
    } finally {
      box.remove();
    }
  });
});

describe('a screen reader, signed in', { skip }, () => {
  // Pop-ups are looked for from the application down; a painted row's buttons, the side bar's
  // current page and a confirmation's default button by their roles, names and states.
  it('reaches the pop-ups, the painted buttons and what the page says of itself', async () => {
    const session = await startSession({ backendArgs: ['--seed'] });
    const box = sandbox();
    try {
      const idOf = async (username) => {
        const token = await session.signIn(username, 'tervalin-demo');
        return (await rest(session.url, 'GET', '/user/info', { token })).body._id;
      };
      const alice = await idOf('alice');
      const bruno = await idOf('bruno');
      const match = await session.createMatch({ user: alice, title: 'Reader match', joined: [bruno] });
      const env = envFor(box, session.url, path.join(box.hook, 'hook.sock'), session.backend.ctx.media.url);
      delete env.QT_QPA_PLATFORM;
      env.TERVALIN_PROBE_REACH = '1';
      env.TERVALIN_PROBE_MATCH = match._id;
      const { reach } = await runProbe(env);
      const pair = (found) => JSON.stringify(found);
      assert.deepEqual(reach.language.menu, ['popup menu', 'Change language'], pair(reach.language));
      assert.deepEqual(reach.language.items, [['menu item', 'Español'], ['menu item', 'English']]);
      assert.deepEqual(reach.signIn, { homeSelected: true, matchesSelected: false }, pair(reach.signIn));
      assert.deepEqual(reach.notifications.dropdown, ['dialog', 'Notifications'], pair(reach.notifications));
      assert.deepEqual(reach.notifications.requestMenu, ['push button', 'Accept request?']);
      assert.deepEqual(reach.chat.send, ['push button', 'Send'], pair(reach.chat));
      assert.deepEqual(reach.newMatch.duration, ['combo box', 'Duration: 30 minutes'], pair(reach.newMatch));
      assert.deepEqual(reach.newMatch.date, ['combo box', 'Date (optional)']);
      assert.deepEqual(reach.newMatch.picker, ['dialog', 'Date (optional)']);
      assert.deepEqual(reach.manageUsers.block, ['push button', 'Block user'], pair(reach.manageUsers));
      assert.deepEqual(reach.manageUsers.dialog, ['dialog', 'Block user']);
      assert.equal(reach.manageUsers.acceptIsDefault, true);
    } finally {
      box.remove();
      await session.stop();
    }
  });
});

module.exports = { runProbe };
