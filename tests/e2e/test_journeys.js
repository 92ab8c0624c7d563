'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const {
  skip, startSession, sandbox, envFor, Hook, exitOf, waitFor, rest, signInThroughApp: signIn, SOURCE_DIR, APP,
} = require('./harness');

describe('journeys', { skip }, () => {
  it('starts, shows its window and quits cleanly', async () => {
    const session = await startSession();
    try {
      const app = await session.launch();
      await app.hook.waitForWidget('appWindow');
      const { widgets } = await app.hook.send({ cmd: 'list' });
      assert.ok(widgets.some((w) => w.name === 'appWindow' && w.visible && w.enabled));
      assert.equal((await app.hook.send({ cmd: 'quit' })).ok, true);
      assert.deepEqual(await app.exited(), { code: 0, signal: null });
    } finally {
      await session.stop();
    }
  });

  it('answers a malformed request with an error and keeps going', async () => {
    const session = await startSession();
    try {
      const app = await session.launch();
      const unknown = await app.hook.send({ cmd: 'explode' });
      assert.equal(unknown.ok, false);
      const missing = await app.hook.send({ cmd: 'click', name: 'noSuchWidget' });
      assert.equal(missing.ok, false);
      const badLabel = await app.hook.send({ cmd: 'read', label: 42 });
      assert.equal(badLabel.ok, false);
      app.hook.socket.write('not json\n');
      assert.equal((await app.hook.send({ cmd: 'route' })).ok, true);
      assert.equal(await app.hook.waitForRoute('/welcome'), '/welcome');
      await app.hook.send({ cmd: 'quit' });
      assert.equal((await app.exited()).code, 0);
    } finally {
      await session.stop();
    }
  });
});

// Whole journeys of a user, typed and clicked as a user would, against a seeded backend.
describe('account journeys', { skip }, () => {
  const seeded = { backendArgs: ['--seed'] };

  it('signs up with platforms, lands on the home page and signs out', async () => {
    const session = await startSession(seeded);
    try {
      const { hook } = await session.launch();
      await hook.waitForRoute('/welcome');
      await hook.click('welcome_register');
      await hook.waitForRoute('/register');
      // A name the seed does not hold, so the name check lets the platform step show.
      await hook.type('name_edit', 'Dara Player');
      await hook.type('username_edit', 'dara');
      await hook.type('email_edit', 'dara@example.test');
      await hook.type('password_edit', 'dana-secret');
      await hook.click('register_next');
      // The platform step shows once the backend said the name and e-mail are free.
      await hook.waitForWidget('register_sign_up');
      await hook.click('platform_chip_4'); // PC
      await hook.clickLabel('PS5'); // the chip as a screen reader names it
      await hook.click('register_sign_up');
      await hook.waitForRoute('/home-user');

      const signIn = await rest(session.url, 'POST', '/auth/sign-in',
        { body: { username: 'dara', password: 'dana-secret' } });
      assert.equal(signIn.status, 200);
      assert.equal(signIn.body.user.name, 'Dara Player');
      assert.deepEqual([...signIn.body.user.platforms].sort((a, b) => a - b), [4, 187]);

      await hook.signOut();
      await hook.waitForRoute('/welcome');
      // Signed out for real: the sign-in page stays instead of sending on to the home page.
      await hook.click('welcome_login');
      await hook.waitForRoute('/login');
      await hook.waitForWidget('login_submit');
    } finally {
      await session.stop();
    }
  });

  it('signs in with a seeded account and signs out again', async () => {
    const session = await startSession(seeded);
    try {
      const { hook, exited } = await session.launch();
      await hook.waitForRoute('/welcome');
      await hook.click('welcome_login');
      await hook.waitForRoute('/login');
      await hook.type('username_edit', 'alice');
      await hook.type('password_edit', 'tervalin-demo');
      await hook.click('login_submit');
      await hook.waitForRoute('/home-user');
      await hook.waitForWidget('HomePage');
      await hook.signOut();
      await hook.waitForRoute('/welcome');
      await hook.send({ cmd: 'quit' });
      assert.deepEqual(await exited(), { code: 0, signal: null });
    } finally {
      await session.stop();
    }
  });

  it('renames the user in settings, and the backend and the side bar follow', async () => {
    const session = await startSession(seeded);
    try {
      const { hook } = await session.launch();
      await signIn(hook, 'alice');
      const tileSays = (name) => waitFor(`the side bar's user tile to say ${name}`, async () => {
        const tile = await hook.send({ cmd: 'read', name: 'sideBarUserTile' });
        return tile.ok && tile.visible && tile.label === name;
      });
      await tileSays('Alice Moreau');
      await hook.click('sideNavSettings');
      await hook.waitForRoute('/settings');
      await hook.click('settings_card_edit-profile');
      await hook.waitForRoute('/settings/edit-profile');
      // The form fills in from the profile; typing before that would race the fill.
      await hook.waitForText('username_edit', (text) => text === 'alice');
      await hook.type('name_edit', 'Alice Renamed');
      await hook.click('profile_submit');
      await hook.waitForLabel('Updated!');

      const other = await rest(session.url, 'POST', '/auth/sign-in',
        { body: { username: 'alice', password: 'tervalin-demo' } });
      const info = await rest(session.url, 'GET', '/user/info', { token: other.body.token });
      assert.equal(info.status, 200);
      assert.equal(info.body.name, 'Alice Renamed');
      assert.equal(info.body.username, 'alice');
      await tileSays('Alice Renamed');
    } finally {
      await session.stop();
    }
  });

  it('sends a bug report with a picture from settings, and the backend keeps it', async () => {
    const session = await startSession(seeded);
    try {
      const { hook, box } = await session.launch();
      await signIn(hook, 'alice');
      await hook.click('sideNavSettings');
      await hook.waitForRoute('/settings');
      await hook.click('settings_card_reports');
      await hook.waitForRoute('/settings/reports');
      const description = 'The chat list jumps to the top when a message arrives';
      await hook.type('description_edit', description);
      const picture = path.join(box.home, 'screenshot.png');
      fs.copyFileSync(path.join(SOURCE_DIR, 'backend', 'data', 'covers', 'among-us.png'), picture);
      await hook.click('report_picture');
      await hook.chooseFile(picture);
      await waitFor('the picture to be taken', async () => {
        const zone = await hook.send({ cmd: 'read', name: 'report_picture' });
        return zone.ok && zone.label === 'Click to change';
      });
      await hook.click('report_submit');
      await hook.waitForLabel('Report created');

      const alice = await rest(session.url, 'POST', '/auth/sign-in',
        { body: { username: 'alice', password: 'tervalin-demo' } });
      const reports = await session.reports();
      assert.equal(reports.length, 1);
      const [report] = reports;
      assert.equal(report.kind, 'bug');
      assert.equal(report.type, 0); // the form's default: a bug of the app
      assert.equal(report.user, alice.body.user._id);
      assert.equal(report.description, description);
      const media = Buffer.from(await (await fetch(report.media)).arrayBuffer());
      assert.ok(media.equals(fs.readFileSync(picture)), 'the backend keeps the picture as it was sent');
    } finally {
      await session.stop();
    }
  });

  it('recovers a password through the mailed link, opened by a second start', async () => {
    const session = await startSession(seeded);
    try {
      const { hook } = await session.launch();
      await hook.waitForRoute('/welcome');
      await hook.click('welcome_login');
      await hook.click('login_forgot_password');
      await hook.waitForRoute('/recover-password');
      await hook.type('email_edit', 'bruno@example.test');
      await hook.click('recover_submit');
      await hook.waitForLabel('Email sended!');
      assert.equal((await hook.send({ cmd: 'read', name: 'email_edit' })).text, '');

      const [mail] = await session.outbox();
      assert.equal(mail.to, 'bruno@example.test');
      assert.match(mail.link, /^tervalin:\/\/auth\/recover-password-token\/[^/]+$/);
      // What a desktop does with the link: start the app with it; the running one takes it over.
      assert.deepEqual(await session.open(mail.link), { code: 0, signal: null });
      // The token stays out of what the hook tells.
      await hook.waitForRoute('/auth/recover-password-token/[REDACTED]');
      await hook.waitForText('reset_recovering_for', (text) => text.includes('Bruno Silva'));
      await hook.type('password_edit', 'bruno-new-secret');
      await hook.click('update_password');
      await hook.waitForLabel('Password updated successfully');
      await hook.waitForRoute('/home-user');

      const login = (password) => rest(session.url, 'POST', '/auth/sign-in', { body: { username: 'bruno', password } });
      assert.equal((await login('bruno-new-secret')).status, 200);
      assert.equal((await login('tervalin-demo')).status, 401);
      // The link worked once.
      const token = mail.link.split('/').pop();
      const again = await rest(session.url, 'PATCH', '/auth/update-password', { body: { password: 'another-one' }, token });
      assert.equal(again.status, 401);
    } finally {
      await session.stop();
    }
  });
});

// Two players at once, each an app of their own with the desktop's notification server.
describe('two players', { skip }, () => {
  it('A writes to B; B sees the notice, taps it, and B\'s window comes forward on the chat', async () => {
    const session = await startSession();
    try {
      const ana = await session.createUser({ username: 'ana', name: 'Ana Writer' });
      const ben = await session.createUser({ username: 'ben', name: 'Ben Reader' });
      const { _id: conversation } = await session.befriend(ana.user._id, ben.user._id);
      const a = await session.launch();
      const b = await session.launch();
      await Promise.all([signIn(a.hook, 'ana', ana.password), signIn(b.hook, 'ben', ben.password)]);
      // B closes the window; the app stays, out of sight (in the tray, or minimised without one).
      await b.hook.must({ cmd: 'close', name: 'appWindow' });
      await waitFor('B\'s window to go', async () => {
        const window = await b.hook.window();
        return !window.visible || window.minimized;
      });

      // A writes as a user would, over the backend's socket (the app has no chat screen yet).
      const socket = await session.socketAs(await session.signIn('ana', ana.password));
      const sent = new Promise((resolve) => socket.once('chat:sended_message', resolve));
      socket.emit('chat:message', { id: 'two-players-1', conversation, content: 'Ready for the cup?', type: 0 });
      await sent;

      const notice = await b.notices.waitFor('from Ana', (n) => n.summary === 'Ana Writer');
      assert.equal(notice.body, 'Ready for the cup?');
      assert.equal(notice.appName, 'Tervalin');
      assert.equal(notice.hints.category, 'im.received');
      assert.ok(notice.actions.some((action) => action.key === 'default'), JSON.stringify(notice.actions));
      // A wrote it: A's desktop shows nothing.
      assert.deepEqual((await a.notices.calls()).filter((call) => call.method === 'Notify'), []);

      await b.notices.tap(notice);
      await b.hook.waitForRoute('/chat');
      const window = await waitFor('B\'s window to come forward', async () => {
        const state = await b.hook.window();
        return state.visible && !state.minimized ? state : null;
      });
      assert.equal(window.active, true);
      assert.equal(await a.hook.route(), '/home-user');
      // The desktop closed the tapped notice; nothing asked the server to close another.
      const [shown] = await b.notices.list();
      assert.equal(shown.open, false);
      assert.equal(shown.closedReason, 2);
    } finally {
      await session.stop();
    }
  });
});

// The README's run command, with the binary already built: it starts a backend on a free
// port, the app against it, and ends both when the app is asked to quit.
describe('run command', { skip }, () => {
  it('brings up backend and app and exits cleanly when the app quits', async () => {
    const box = sandbox();
    const port = await new Promise((resolve) => {
      const probe = net.createServer().listen(0, '127.0.0.1', () => {
        const { port: free } = probe.address();
        probe.close(() => resolve(free));
      });
    });
    const socketPath = path.join(box.hook, 'run.sock');
    const env = { ...envFor(box, 'unused', socketPath), TERVALIN_APP: APP, TERVALIN_BACKEND_PORT: String(port) };
    delete env.TERVALIN_ENV_FILE; // the run command writes its own
    const run = spawn('timeout', ['120', path.join(SOURCE_DIR, 'scripts', 'run-app.sh')],
      { env, stdio: ['ignore', 'inherit', 'inherit'] });
    try {
      const ended = () => (run.exitCode !== null ? `the run command ended (${run.exitCode})` : null);
      const hook = await Hook.connect(socketPath, ended);
      await hook.waitForWidget('appWindow');
      const health = await fetch(`http://127.0.0.1:${port}/health`);
      assert.equal((await health.json()).name, 'tervalin-backend');
      await hook.send({ cmd: 'quit' });
      assert.deepEqual(await exitOf(run), { code: 0, signal: null });
      await waitFor('the backend to stop', async () => {
        try {
          await fetch(`http://127.0.0.1:${port}/health`);
          return false;
        } catch {
          return true;
        }
      });
    } finally {
      if (run.exitCode === null) run.kill('SIGTERM');
      box.remove();
    }
  });
});
