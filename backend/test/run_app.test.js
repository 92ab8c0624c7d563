'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { describe, it, before, after } = require('node:test');
const { startBackend } = require('./helpers');
const { proofKey } = require('../lib/proof');

// The run command hands the port's backend the user's password: it must be the user's own.
describe('the run command and the backend on its port', () => {
  const repo = path.join(__dirname, '..', '..');
  let root;
  let env;
  let owned = 0;
  before(() => {
    root = fs.mkdtempSync(path.join(os.tmpdir(), 'tervalin-run-app-'));
    for (const dir of ['runtime', 'data']) fs.mkdirSync(path.join(root, dir), { mode: 0o700 });
    const app = path.join(root, 'app.sh');
    // Stands in for the client: keeps its configuration and the folders and bus it was given, and
    // what answers at its media server's address while the backend runs.
    fs.writeFileSync(app, `#!/bin/sh
cp "$TERVALIN_ENV_FILE" "$FAKE_APP_OUT/config"
printf '%s\\n' "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" \\
  "$DBUS_SESSION_BUS_ADDRESS" > "$FAKE_APP_OUT/env"
dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListActivatableNames \\
  > "$FAKE_APP_OUT/activatable" 2>&1 || true
media=$(sed -n 's/^LIVEKIT_URL=ws:/http:/p' "$TERVALIN_ENV_FILE")
node -e 'fetch(process.argv[1] + "/rtc/validate").then(async (r) => console.log(r.status, await r.text()),
  (e) => console.log("unreachable", e.message))' "$media" > "$FAKE_APP_OUT/media"
if [ -n "$FAKE_APP_STAYS" ]; then
  echo $$ > "$FAKE_APP_OUT/pid.part" && mv "$FAKE_APP_OUT/pid.part" "$FAKE_APP_OUT/pid"
  exec sleep 600
fi
`, { mode: 0o755 });
    fs.mkdirSync(path.join(root, 'out'));
    env = { ...process.env, TERVALIN_APP: app, XDG_RUNTIME_DIR: path.join(root, 'runtime'),
      XDG_DATA_HOME: path.join(root, 'data'), FAKE_APP_OUT: path.join(root, 'out') };
  });
  after(() => fs.rmSync(root, { recursive: true, force: true }));

  const listen = (handler) => new Promise((resolve) => {
    const server = http.createServer(handler).listen(0, '127.0.0.1', () => resolve(server));
  });
  const freePort = async () => {
    const free = await listen(() => {});
    const { port } = free.address();
    await new Promise((resolve) => free.close(resolve));
    return port;
  };
  // What answers /health as the backend does; everything else it is sent is kept.
  const impostor = async (health) => {
    const seen = [];
    const server = await listen(async (req, res) => {
      if (req.url.startsWith('/health')) {
        res.setHeader('content-type', 'application/json');
        res.end(JSON.stringify(await health(req)));
      } else {
        seen.push(req.url);
        res.end('{}');
      }
    });
    return { port: server.address().port, seen, close: () => new Promise((resolve) => server.close(resolve)) };
  };
  // The user's own backend, with the key of the user's runtime folder.
  const ownBackend = async (args = []) => {
    const saved = process.env.XDG_RUNTIME_DIR;
    process.env.XDG_RUNTIME_DIR = env.XDG_RUNTIME_DIR;
    try {
      return await startBackend(['--db', path.join(root, 'data', `own-${++owned}.sqlite`), ...args]);
    } finally {
      process.env.XDG_RUNTIME_DIR = saved;
    }
  };
  // What the client was given: {code, err, config (its configuration's keys), env, activatable,
  // media (what answered at LIVEKIT_URL)}.
  const runApp = (port, args = [], { started = () => {} } = {}) => new Promise((resolve) => {
    const out = env.FAKE_APP_OUT;
    for (const file of fs.readdirSync(out)) fs.rmSync(path.join(out, file));
    const child = spawn(path.join(repo, 'scripts', 'run-app.sh'), args, { cwd: repo,
      env: { ...env, TERVALIN_BACKEND_PORT: String(port) }, stdio: ['ignore', 'ignore', 'pipe'] });
    started(child);
    let err = '';
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.once('exit', (code) => {
      const read = (file) => (fs.existsSync(path.join(out, file)) ? fs.readFileSync(path.join(out, file), 'utf8') : null);
      const text = read('config');
      const config = text === null ? null : Object.fromEntries(text.split('\n').filter((l) => /^[A-Z_]+=/.test(l))
        .map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
      resolve({ code, err, config, text, env: read('env'), activatable: read('activatable'), media: read('media') });
    });
  });
  // The port of the backend the client was pointed at.
  const run = async (port) => {
    const ran = await runApp(port);
    if (ran.code !== 0) throw new Error(`run-app ended with ${ran.code}: ${ran.err}`);
    return Number(new URL(ran.config.API_URL).port);
  };

  const OCCUPANTS = [
    ['a process that answers /health with the backend\'s name', false,
      async () => impostor(async () => ({ ok: true, name: 'tervalin-backend' }))],
    ['a process that passes the question on to the user\'s own backend', false, async () => {
      const own = await ownBackend();
      const relay = await impostor((req) => new Promise((resolve) => {
        http.get(`${own.url}${req.url}`, (res) => {
          let data = '';
          res.on('data', (c) => { data += c; });
          res.on('end', () => resolve(JSON.parse(data)));
        });
      }));
      return { ...relay, close: async () => { await relay.close(); await own.close(); } };
    }],
    ['the user\'s own backend', true, async () => {
      const own = await ownBackend();
      return { port: Number(new URL(own.url).port), seen: [], close: () => own.close() };
    }],
  ];
  for (const [name, reused, occupy] of OCCUPANTS) {
    it(`${name} ${reused ? 'is reused' : 'is left alone, and the client goes to a backend of its own'}`, async () => {
      const occupant = await occupy();
      try {
        const used = await run(occupant.port);
        assert.equal(used === occupant.port, reused, `the client went to ${used}, the occupant is on ${occupant.port}`);
        assert.deepEqual(occupant.seen, []);
      } finally {
        await occupant.close();
      }
    });
  }

  it('a free port gets the backend the run command starts', async () => {
    const free = await listen(() => {});
    const { port } = free.address();
    await new Promise((resolve) => free.close(resolve));
    assert.equal(await run(port), port);
  });

  // The client's room tokens go to the media server the backend runs, on whatever port that took.
  const MEDIA = [
    ['the backend the run command starts', async () => ({ port: await freePort(), close: async () => {} })],
    ['the user\'s own backend, whose media port was taken', async () => {
      const held = await listen(() => {});
      const own = await ownBackend(['--media-port', String(held.address().port)]);
      assert.notEqual(new URL(own.ctx.media.url).port, String(held.address().port));
      return { port: Number(new URL(own.url).port), media: own.ctx.media.url,
        close: async () => { await own.close(); await new Promise((resolve) => held.close(resolve)); } };
    }],
  ];
  for (const [name, start] of MEDIA) {
    it(`points the client at the media server of ${name}`, async () => {
      const backend = await start();
      try {
        const ran = await runApp(backend.port);
        assert.equal(ran.code, 0, ran.err);
        assert.match(ran.config.LIVEKIT_URL, /^ws:\/\/127\.0\.0\.1:\d+$/);
        if (backend.media) assert.equal(ran.config.LIVEKIT_URL, backend.media);
        assert.equal(ran.media.trim(), '401 invalid token: no access token');
      } finally {
        await backend.close();
      }
    });
  }

  describe('a second player', () => {
    let own;
    let port;
    before(async () => {
      own = await ownBackend();
      port = Number(new URL(own.url).port);
    });
    after(() => own.close());

    it('gets the first player\'s configuration, folders of its own and a bus of its own that starts nothing', async () => {
      const first = await runApp(port);
      assert.equal(first.code, 0, first.err);
      const second = await runApp(port, ['--player', 'bruno']);
      assert.equal(second.code, 0, second.err);
      assert.equal(second.text, first.text);
      assert.equal(second.config.API_URL, `http://127.0.0.1:${port}`);
      assert.equal(second.config.RAWG_API_URL, `http://127.0.0.1:${port}/rawg`);
      assert.equal(second.config.LIVEKIT_URL, own.ctx.media.url);

      const folder = path.join(root, 'data', 'tervalin-players', 'bruno');
      const [home, config, data, cache, runtime, bus] = second.env.split('\n');
      assert.deepEqual([home, config, data, cache, runtime],
        ['home', 'config', 'data', 'cache', 'runtime'].map((dir) => path.join(folder, dir)));
      assert.equal(fs.statSync(runtime).mode & 0o777, 0o700);
      assert.match(bus, /^unix:/);
      assert.notEqual(bus, first.env.split('\n')[5]);
      // No keyring, portal or other service can be started on the player's bus.
      assert.doesNotMatch(second.activatable, /string "(?!org\.freedesktop\.DBus")/);
      assert.match(second.activatable, /string "org\.freedesktop\.DBus"/);
    });

    it('is refused, in one line, without a backend of the user\'s to join', async () => {
      const ran = await runApp(await freePort(), ['--player', 'bruno']);
      assert.equal(ran.code, 1);
      assert.equal(ran.err.trim().split('\n').length, 1, ran.err);
      assert.match(ran.err, /no backend of yours answers on port \d+/);
      assert.equal(ran.config, null);
    });

    const NAMES = ['', '../bruno', 'a/b', 'two words', '-bruno', '.hidden', 'x'.repeat(33), 'b\nc'];
    it('needs a name that makes one folder', async () => {
      for (const name of NAMES) {
        const ran = await runApp(port, ['--player', name]);
        assert.equal(ran.code, 2, JSON.stringify(name));
        assert.match(ran.err, /--player needs a name/);
        assert.equal(ran.config, null);
      }
      assert.deepEqual(fs.readdirSync(path.join(root, 'data', 'tervalin-players')), ['bruno']);
    });
  });

  // SIGTERM to the run command ends its client, and the backend or bus it started, at once: it
  // does not wait for the client to end by itself.
  describe('a signal to the run command', () => {
    const alive = (pid) => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    const SIGNALLED = [['the first player', []], ['a second player', ['--player', 'cleo']]];
    for (const [name, args] of SIGNALLED) {
      it(`ends ${name}'s client and what the command started`, { timeout: 60000 }, async () => {
        const own = args.length ? await ownBackend() : null;
        const saved = env.FAKE_APP_STAYS;
        env.FAKE_APP_STAYS = '1';
        try {
          let script;
          const pidFile = path.join(env.FAKE_APP_OUT, 'pid');
          const ran = runApp(own ? Number(new URL(own.url).port) : 0, args, { started: (child) => { script = child; } });
          while (!fs.existsSync(pidFile) && script.exitCode === null) await new Promise((r) => setTimeout(r, 50));
          const client = Number(fs.readFileSync(pidFile, 'utf8'));
          const backend = own ? null : Number(new URL(fs.readFileSync(path.join(env.FAKE_APP_OUT, 'config'), 'utf8')
            .match(/^API_URL=(.*)$/m)[1]).port);
          script.kill('SIGTERM');
          const result = await ran;
          assert.equal(result.code, 143, result.err);
          assert.equal(alive(client), false);
          if (backend) await assert.rejects(fetch(`http://127.0.0.1:${backend}/health`));
          if (own) {
            const bus = result.env.split('\n')[5];
            const asked = spawnSync('dbus-send', [`--bus=${bus}`, '--print-reply', '--dest=org.freedesktop.DBus', '/',
              'org.freedesktop.DBus.GetId']);
            assert.notEqual(asked.status, 0, 'the player\'s bus is still there');
          }
        } finally {
          if (saved === undefined) delete env.FAKE_APP_STAYS;
          else env.FAKE_APP_STAYS = saved;
          if (own) await own.close();
        }
      });
    }
  });

  it('a key folder or file that others can read proves nothing', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tervalin-proof-'));
    try {
      const keys = { XDG_RUNTIME_DIR: dir };
      assert.match(proofKey({ create: true, env: keys }), /^[0-9a-f]{64}$/);
      assert.equal(fs.statSync(path.join(dir, 'tervalin-backend')).mode & 0o777, 0o700);
      assert.equal(fs.statSync(path.join(dir, 'tervalin-backend', 'proof-key')).mode & 0o777, 0o600);
      fs.chmodSync(path.join(dir, 'tervalin-backend', 'proof-key'), 0o644);
      assert.equal(proofKey({ env: keys }), null);
      fs.chmodSync(path.join(dir, 'tervalin-backend', 'proof-key'), 0o600);
      fs.chmodSync(path.join(dir, 'tervalin-backend'), 0o755);
      assert.equal(proofKey({ env: keys }), null);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
