'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('child_process');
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
    // Stands in for the client: tells where its configuration points.
    fs.writeFileSync(app, '#!/bin/sh\ngrep "^API_URL=" "$TERVALIN_ENV_FILE" > "$FAKE_APP_OUT"\n', { mode: 0o755 });
    env = { ...process.env, TERVALIN_APP: app, XDG_RUNTIME_DIR: path.join(root, 'runtime'),
      XDG_DATA_HOME: path.join(root, 'data'), FAKE_APP_OUT: path.join(root, 'out') };
  });
  after(() => fs.rmSync(root, { recursive: true, force: true }));

  const listen = (handler) => new Promise((resolve) => {
    const server = http.createServer(handler).listen(0, '127.0.0.1', () => resolve(server));
  });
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
  const ownBackend = async () => {
    const saved = process.env.XDG_RUNTIME_DIR;
    process.env.XDG_RUNTIME_DIR = env.XDG_RUNTIME_DIR;
    try {
      return await startBackend(['--db', path.join(root, 'data', `own-${++owned}.sqlite`)]);
    } finally {
      process.env.XDG_RUNTIME_DIR = saved;
    }
  };
  const run = (port) => new Promise((resolve, reject) => {
    const child = spawn(path.join(repo, 'scripts', 'run-app.sh'), [], { cwd: repo,
      env: { ...env, TERVALIN_BACKEND_PORT: String(port) }, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.once('exit', (code) => {
      if (code !== 0) reject(new Error(`run-app ended with ${code}: ${err}`));
      else resolve(Number(/:(\d+)$/.exec(fs.readFileSync(env.FAKE_APP_OUT, 'utf8').trim())[1]));
    });
  });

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
