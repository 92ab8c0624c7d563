'use strict';

// One journey through a real AT-SPI client: the accessibility bus of a D-Bus session, read as a
// screen reader reads it (atspi_probe.py), against the real binary on an X display of its own.
const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { spawn } = require('child_process');
const path = require('path');
const { skip, sandbox, envFor, sessionConfig, APP } = require('./harness');

const KEYRING = 'printf tervalin | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"';

function runProbe(env) {
  return new Promise((resolve, reject) => {
    const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24 -nolisten tcp', 'dbus-run-session', ...sessionConfig(), '--',
      'sh', '-c', KEYRING, 'sh', '/usr/bin/python3', path.join(__dirname, 'atspi_probe.py'), APP],
    { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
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

module.exports = { runProbe };
