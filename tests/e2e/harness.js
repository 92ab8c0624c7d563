'use strict';

// Drives the real tervalin binary through its automation hook, against the local backend.
// The app comes from TERVALIN_APP; without it the journeys are skipped.
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const SOURCE_DIR = path.resolve(__dirname, '..', '..');
const { createBackend, parseArgs } = require(path.join(SOURCE_DIR, 'backend', 'server'));

const APP = process.env.TERVALIN_APP || '';
const skip = APP && fs.existsSync(APP) ? false : 'TERVALIN_APP does not name the built tervalin binary';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls the probe until it gives something, the time is up, or giveUp names a reason to stop.
async function waitFor(what, probe, timeoutMs = 30000, giveUp = () => null) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    const reason = giveUp();
    if (reason) throw new Error(`gave up waiting for ${what}: ${reason}`);
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
}

// A folder of this run: the app's HOME and XDG folders, and the hook's socket in a 0700 folder.
function sandbox() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tervalin-e2e-'));
  fs.chmodSync(root, 0o700);
  const dirs = {};
  for (const name of ['home', 'config', 'data', 'cache', 'runtime', 'hook']) {
    dirs[name] = path.join(root, name);
    fs.mkdirSync(dirs[name], { mode: 0o700 });
  }
  return { root, ...dirs, remove: () => fs.rmSync(root, { recursive: true, force: true }) };
}

function envFor(box, backendUrl, socketPath) {
  const envFile = path.join(box.root, 'tervalin.env');
  const asset = fs.readFileSync(path.join(SOURCE_DIR, 'assets', '.env.prod'), 'utf8')
    .split('\n').filter((line) => !/^(API_URL|SOCKETS_URL|RAWG_API_URL|RAWG_MEDIA_URL)=/.test(line));
  const local = [`API_URL=${backendUrl}`, `SOCKETS_URL=${backendUrl}`,
    `RAWG_API_URL=${backendUrl}/rawg`, `RAWG_MEDIA_URL=${backendUrl}/rawg`];
  fs.writeFileSync(envFile, [...asset, ...local, ''].join('\n'));
  return {
    ...process.env,
    QT_QPA_PLATFORM: 'offscreen',
    TERVALIN_ENV_FILE: envFile,
    TERVALIN_AUTOMATION_SOCKET: socketPath,
    HOME: box.home,
    XDG_RUNTIME_DIR: box.runtime,
    XDG_CONFIG_HOME: box.config,
    XDG_DATA_HOME: box.data,
    XDG_CACHE_HOME: box.cache,
  };
}

// One line-JSON conversation with the hook.
class Hook {
  constructor(socket) {
    this.socket = socket;
    this.pending = new Map();
    this.nextId = 1;
    let buffer = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      buffer += chunk;
      let at;
      while ((at = buffer.indexOf('\n')) >= 0) {
        const reply = JSON.parse(buffer.slice(0, at));
        buffer = buffer.slice(at + 1);
        const waiter = this.pending.get(reply.id);
        this.pending.delete(reply.id);
        if (waiter) waiter(reply);
      }
    });
  }

  // giveUp: a reason to stop waiting (the app has ended), or null.
  static connect(socketPath, giveUp) {
    // A loaded machine may take a while to build the app's first window.
    return waitFor('the automation hook', () => new Promise((resolve) => {
      const socket = net.createConnection(socketPath);
      socket.once('connect', () => resolve(new Hook(socket)));
      socket.once('error', () => resolve(null));
    }), 90000, giveUp);
  }

  send(request) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no answer to ${JSON.stringify(request)}`)), 10000);
      this.pending.set(id, (reply) => {
        clearTimeout(timer);
        resolve(reply);
      });
      this.socket.write(`${JSON.stringify({ ...request, id })}\n`);
    });
  }

  async route() {
    return (await this.send({ cmd: 'route' })).route;
  }

  waitForRoute(route) {
    return waitFor(`route ${route}`, async () => ((await this.route()) === route ? route : null));
  }

  waitForWidget(name) {
    return waitFor(`widget ${name}`, async () => {
      const reply = await this.send({ cmd: 'read', name });
      return reply.ok && reply.visible ? reply : null;
    });
  }

  // A visible widget by its accessible name (a toast by its title, a chip by its platform).
  waitForLabel(label) {
    return waitFor(`widget labelled ${label}`, async () => {
      const reply = await this.send({ cmd: 'read', label });
      return reply.ok && reply.visible ? reply : null;
    });
  }

  // The widget's text once it satisfies the test.
  waitForText(name, test) {
    return waitFor(`text of ${name}`, async () => {
      const reply = await this.send({ cmd: 'read', name });
      return reply.ok && reply.visible && test(reply.text) ? reply.text : null;
    });
  }

  // As a user signs out: the power icon at the foot of the side bar.
  signOut() {
    return this.click('sideBarLogout');
  }

  async type(name, text) {
    await this.waitForWidget(name);
    const reply = await this.send({ cmd: 'type', name, text });
    if (!reply.ok) throw new Error(reply.error);
  }

  async click(name) {
    await this.waitForWidget(name);
    const reply = await this.send({ cmd: 'click', name });
    if (!reply.ok) throw new Error(reply.error);
  }

  async clickLabel(label) {
    await this.waitForLabel(label);
    const reply = await this.send({ cmd: 'click', label });
    if (!reply.ok) throw new Error(reply.error);
  }

  // Answers the file dialog the app opens, once it is up, with a file by its absolute path.
  async chooseFile(file) {
    let refused = null;
    await waitFor('a file dialog', async () => {
      const reply = await this.send({ cmd: 'chooseFile', path: file });
      if (!reply.ok && !/no file dialog/.test(reply.error)) refused = reply.error;
      return reply.ok;
    }, 30000, () => refused);
  }

  close() {
    this.socket.destroy();
  }
}

function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
}

// The backend (control API on, data in memory) and one app process against it.
async function startSession({ backendArgs = [] } = {}) {
  const backend = createBackend(parseArgs(['--control', '--port', '0', ...backendArgs], {}), () => {});
  const port = await backend.listen();
  const url = `http://127.0.0.1:${port}`;
  const box = sandbox();
  const apps = [];

  // Each session has a D-Bus session and an unlocked keyring of its own, so the credentials one
  // journey stores never reach the next. In a process group of its own, so stop ends all of it.
  const launch = async (args = []) => {
    const socketPath = path.join(box.hook, `hook-${apps.length}.sock`);
    const child = spawn('dbus-run-session', ['--', 'sh', '-c', WITH_KEYRING, 'sh', APP, ...args],
      { env: envFor(box, url, socketPath), stdio: ['ignore', 'inherit', 'inherit'], detached: true });
    apps.push(child);
    // An app that ends before its hook is up fails the journey at once, not at the time limit.
    const hook = await Hook.connect(socketPath, () => (child.exitCode !== null || child.signalCode !== null
      ? `the app ended (code ${child.exitCode}, signal ${child.signalCode})` : null));
    return { child, hook, exited: () => exitOf(child) };
  };

  // Another start of the app as a desktop makes it for a link: no hook, the same user folders.
  const open = (link) => {
    const env = envFor(box, url, '');
    delete env.TERVALIN_AUTOMATION_SOCKET;
    const child = spawn(APP, [link], { env, stdio: ['ignore', 'inherit', 'inherit'] });
    apps.push(child);
    return exitOf(child);
  };

  // What a control call sends: the run's token, as JSON.
  const controlHeaders = { 'x-tervalin-control': backend.ctx.controlToken, 'content-type': 'application/json' };
  // The mail the backend wrote, newest last.
  const outbox = async () => (await (await fetch(`${url}/_control/outbox`, { headers: controlHeaders })).json()).mails;

  const stop = async () => {
    for (const child of apps) {
      try {
        if (child.spawnargs[0] === 'dbus-run-session') process.kill(-child.pid, 'SIGKILL');
        else if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      } catch {
        // the group has already gone
      }
    }
    await backend.close();
    box.remove();
  };

  return { backend, url, box, launch, open, outbox, controlHeaders, stop };
}

const WITH_KEYRING = 'printf tervalin | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"';

// The backend's REST API as another client would call it.
async function rest(url, method, route, { body, token } = {}) {
  const headers = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const reply = await fetch(`${url}${route}`, { method, headers, body: body && JSON.stringify(body) });
  return { status: reply.status, body: await reply.json() };
}

module.exports = { skip, startSession, sandbox, envFor, Hook, waitFor, exitOf, rest, SOURCE_DIR, APP };
