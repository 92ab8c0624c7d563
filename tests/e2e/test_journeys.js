'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { spawn } = require('child_process');
const net = require('net');
const path = require('path');
const { skip, startSession, sandbox, envFor, Hook, exitOf, waitFor, SOURCE_DIR, APP } = require('./harness');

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
      app.hook.socket.write('not json\n');
      assert.equal((await app.hook.send({ cmd: 'route' })).ok, true);
      await app.hook.send({ cmd: 'quit' });
      assert.equal((await app.exited()).code, 0);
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
      const hook = await Hook.connect(socketPath);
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
