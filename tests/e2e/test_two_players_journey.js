'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { skip, sandbox, envFor, Hook, exitOf, waitFor, SOURCE_DIR, APP } = require('./harness');

const RUN_APP = path.join(SOURCE_DIR, 'scripts', 'run-app.sh');

// Where the keyboard is: the widget's name, or the name of the widget around it.
async function focused(hook) {
  const reply = await hook.send({ cmd: 'focus' });
  return reply.ok ? reply.within : null;
}

// A key, and the turn of the app's loop that handles it.
async function press(hook, key) {
  await hook.press(key);
  await hook.send({ cmd: 'route' });
}

// Tab until the keyboard is on the named widget, as a person does: each Tab once the keyboard
// has left the widget before.
async function tabTo(hook, name) {
  let at = await focused(hook);
  for (let i = 0; i < 40 && at !== name; ++i) {
    const before = at;
    await hook.press('Tab');
    at = await waitFor('the keyboard to move', async () => {
      const now = await focused(hook);
      return now !== before ? now || '' : null;
    }, 2000).catch(() => before);
  }
  if (at !== name) throw new Error(`Tab never reached ${name} (the keyboard is on ${at})`);
}

async function rows(hook, name) {
  const reply = await hook.send({ cmd: 'rows', name });
  return reply.ok ? reply.rows || [] : [];
}

// From the welcome page to the home page: Tab to the login link, Enter, the two fields, Enter.
async function signIn(hook, username) {
  await hook.waitForRoute('/welcome');
  await tabTo(hook, 'welcome_login');
  await press(hook, 'Enter');
  await hook.waitForRoute('/login');
  await tabTo(hook, 'username_edit');
  await hook.must({ cmd: 'type', text: username });
  await press(hook, 'Tab');
  assert.equal(await focused(hook), 'password_edit');
  await hook.must({ cmd: 'type', text: 'tervalin-demo' });
  await press(hook, 'Enter');
  await hook.waitForRoute('/home-user');
}

// The side bar's chat entry, then down the conversation list to the partner's row, and Enter.
async function openChatWith(hook, partner) {
  await tabTo(hook, 'sideNavChat');
  await press(hook, 'Enter');
  await hook.waitForRoute('/chat');
  await waitFor(`${partner}'s conversation`, async () => (await rows(hook, 'conversationList'))
    .some((row) => row.text.startsWith(`${partner}, `)));
  await tabTo(hook, 'conversationList');
  for (let i = 0; i < 30; ++i) {
    const current = (await rows(hook, 'conversationList')).find((row) => row.current);
    if (current && current.text.startsWith(`${partner}, `)) break;
    await press(hook, 'Down');
  }
  await press(hook, 'Enter');
  await waitFor(`the chat with ${partner}`, async () => (await rows(hook, 'messageList'))
    .some((row) => row.text.startsWith(`${partner}: `)));
}

async function write(hook, text) {
  await tabTo(hook, 'messageComposer');
  await hook.must({ cmd: 'type', text });
  await press(hook, 'Enter');
}

const shows = (hook, text) => waitFor(`"${text}" in the chat`, async () => (await rows(hook, 'messageList'))
  .some((row) => row.text.includes(text)));

// Every file of that name under the folder.
function found(dir, name) {
  return fs.readdirSync(dir, { recursive: true }).filter((file) => path.basename(file) === name)
    .map((file) => path.join(dir, file));
}

// The README's two players: the run command with the seeded backend, then the run command's
// second player against it, each client as its player signs in; a message each way.
describe('two players through the run command', { skip }, () => {
  it('alice and bruno, one backend, a message each way', async () => {
    const box = sandbox();
    const base = { ...envFor(box, 'unused', '', 'unused'), TERVALIN_APP: APP };
    delete base.TERVALIN_ENV_FILE; // the run command writes it, for both
    const runs = [];
    const start = (args, socket, stdout = 'inherit') => {
      // A group of its own: the script waits for its client, so a stop goes to both.
      const run = spawn(RUN_APP, args, { env: { ...base, TERVALIN_AUTOMATION_SOCKET: path.join(box.hook, socket) },
        stdio: ['ignore', stdout, 'inherit'], detached: true });
      runs.push(run);
      return run;
    };
    const ended = (run) => () => (run.exitCode !== null ? `the run command ended (${run.exitCode})` : null);
    try {
      // The backend on a free port (0), and the second player's command as the first one says it.
      const first = start(['--seed', '--port', '0'], 'alice.sock', 'pipe');
      let said = '';
      first.stdout.on('data', (chunk) => {
        said += chunk;
        process.stdout.write(chunk);
      });
      const hint = await waitFor('the second player\'s command', async () =>
        /run-app: a second player joins with: scripts\/run-app\.sh (--player NAME(?: --port (\d+))?)/.exec(said),
      60000, ended(first));
      const port = Number(hint[2] || 3000);
      const alice = await Hook.connect(path.join(box.hook, 'alice.sock'), ended(first));
      const second = start(hint[1].replace('NAME', 'bruno').split(' '), 'bruno.sock');
      const bruno = await Hook.connect(path.join(box.hook, 'bruno.sock'), ended(second));

      await signIn(alice, 'alice');
      await signIn(bruno, 'bruno');
      await openChatWith(alice, 'Bruno Silva');
      await openChatWith(bruno, 'Alice Moreau');

      await write(alice, 'Bruno, are you there?');
      await shows(bruno, 'Alice Moreau: Bruno, are you there?');
      await write(bruno, 'Here, Alice!');
      await shows(alice, 'Bruno Silva: Here, Alice!');

      // Two profiles: the second player's store is in its own folder.
      const players = path.join(box.data, 'tervalin-players');
      assert.equal(found(path.join(players, 'bruno'), 'tervalin.sqlite').length, 1);
      assert.equal(found(box.data, 'tervalin.sqlite').filter((file) => !file.startsWith(players)).length, 1);

      for (const [hook, run] of [[bruno, second], [alice, first]]) {
        await hook.send({ cmd: 'quit' });
        assert.deepEqual(await exitOf(run), { code: 0, signal: null });
      }
      // The first run command's backend went with it.
      await waitFor('the backend to stop', async () => fetch(`http://127.0.0.1:${port}/health`).then(() => false, () => true));
    } finally {
      const stop = (run, signal) => {
        try {
          if (run.exitCode === null && run.signalCode === null) process.kill(-run.pid, signal);
        } catch {
          // the group has gone
        }
      };
      for (const run of runs) stop(run, 'SIGTERM');
      const kill = setTimeout(() => runs.forEach((run) => stop(run, 'SIGKILL')), 10000);
      for (const run of runs) await exitOf(run);
      clearTimeout(kill);
      box.remove();
    }
  });
});
