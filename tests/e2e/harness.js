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
const { io } = require(path.join(SOURCE_DIR, 'backend', 'node_modules', 'socket.io-client'));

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

// A player's folder: the app's HOME, XDG and runtime folders, and the hook's socket in a 0700 folder.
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

function envFor(box, backendUrl, socketPath, mediaUrl) {
  const envFile = path.join(box.root, 'tervalin.env');
  const asset = fs.readFileSync(path.join(SOURCE_DIR, 'assets', '.env.prod'), 'utf8')
    .split('\n').filter((line) => !/^(API_URL|SOCKETS_URL|RAWG_API_URL|RAWG_MEDIA_URL|LIVEKIT_URL)=/.test(line));
  // The live room's media server is the backend's own, on a port of its run.
  const local = [`API_URL=${backendUrl}`, `SOCKETS_URL=${backendUrl}`,
    `RAWG_API_URL=${backendUrl}/rawg`, `RAWG_MEDIA_URL=${backendUrl}/rawg`, `LIVEKIT_URL=${mediaUrl}`];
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

// One line-JSON conversation: a request with an id, its answer with the same id.
class LineClient {
  constructor(socket, what) {
    this.socket = socket;
    this.what = what;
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

  // giveUp: a reason to stop waiting (the process has ended), or null.
  static async open(socketPath, what, timeoutMs, giveUp) {
    return waitFor(what, () => new Promise((resolve) => {
      const socket = net.createConnection(socketPath);
      socket.once('connect', () => resolve(socket));
      socket.once('error', () => resolve(null));
    }), timeoutMs, giveUp);
  }

  send(request) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${this.what}: no answer to ${JSON.stringify(request)}`)), 10000);
      this.pending.set(id, (reply) => {
        clearTimeout(timer);
        resolve(reply);
      });
      this.socket.write(`${JSON.stringify({ ...request, id })}\n`);
    });
  }

  // A request that must succeed: its answer, or an error with the reason.
  async must(request) {
    const reply = await this.send(request);
    if (!reply.ok) throw new Error(`${this.what}: ${JSON.stringify(request)} refused: ${reply.error}`);
    return reply;
  }

  close() {
    this.socket.destroy();
  }
}

// The app's automation hook.
class Hook extends LineClient {
  // A loaded machine may take a while to build the app's first window.
  static async connect(socketPath, giveUp) {
    return new Hook(await LineClient.open(socketPath, 'the automation hook', 90000, giveUp), 'the automation hook');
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

  // What the app copied (a shared link), as a user would paste it.
  async clipboard() {
    return (await this.must({ cmd: 'clipboard' })).text;
  }

  // A widget that was shown is gone (hidden, or no longer there).
  waitForGone(name) {
    return waitFor(`widget ${name} gone`, async () => {
      const reply = await this.send({ cmd: 'read', name });
      return !reply.ok || !reply.visible;
    });
  }

  // As a user signs out: the power icon at the foot of the side bar.
  signOut() {
    return this.click('sideBarLogout');
  }

  async type(name, text) {
    await this.waitForWidget(name);
    await this.must({ cmd: 'type', name, text });
  }

  async click(name) {
    await this.waitForWidget(name);
    await this.must({ cmd: 'click', name });
  }

  async clickLabel(label) {
    await this.waitForLabel(label);
    await this.must({ cmd: 'click', label });
  }

  // A key as "Enter", "Shift+Tab", at the named widget or where the keyboard is.
  press(key, name) {
    return this.must(name ? { cmd: 'key', key, name } : { cmd: 'key', key });
  }

  // The state of the app's window: visible, minimized, active.
  window() {
    return this.must({ cmd: 'window', name: 'appWindow' });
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
}

// The notification server on one app's session bus: the notices that app showed, and taps on them.
class Notices extends LineClient {
  static async connect(socketPath) {
    return new Notices(await LineClient.open(socketPath, 'the notification server', 10000), 'the notification server');
  }

  async list() {
    return (await this.must({ cmd: 'notices' })).notices;
  }

  async calls() {
    return (await this.must({ cmd: 'calls' })).calls;
  }

  // The first shown notice that satisfies the test.
  waitFor(what, test) {
    return waitFor(`a notice ${what}`, async () => (await this.list()).find((n) => n.open && test(n)));
  }

  // A click on the notice (its default action), as a user taps it on the desktop.
  tap(notice, action = 'default') {
    return this.must({ cmd: 'invoke', notice: notice.id, action });
  }
}

function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
}

// Inside each app's own D-Bus session: an unlocked keyring, then our notification server (when
// named) once it owns its name, then the app. $1 the server, $2 its control socket, then the app.
const LAUNCHER = `printf tervalin | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
server=$1 control=$2
shift 2
if [ -n "$server" ]; then
  "$server" "$control" &
  pid=$!
  while [ ! -S "$control" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "e2e: the notification server did not start" >&2; exit 1; }
    sleep 0.05
  done
fi
exec "$@"`;

const NOTIFICATION_SERVER = process.env.TERVALIN_NOTIFICATION_SERVER || '';

// The bus configuration of the test sandbox (scripts/run-one-test.sh), which starts none of the
// desktop's services: a desktop's portals would mount a file system in the player's runtime folder
// and outlive the journey. Run by hand, outside the sandbox, a player's session is a standard one.
function sessionConfig() {
  const config = process.env.TERVALIN_DBUS_CONFIG;
  return config ? [`--config-file=${config}`] : [];
}

// The backend (control API on, data in memory) and app processes against it, each a player
// of its own: its HOME, XDG and runtime folders (so single-instance locks differ), its D-Bus
// session, unlocked keyring and notification server.
async function startSession({ backendArgs = [] } = {}) {
  const backend = createBackend(parseArgs(['--control', '--port', '0', ...backendArgs], {}), () => {});
  const port = await backend.listen();
  const url = `http://127.0.0.1:${port}`;
  const apps = [];
  const boxes = [];
  const sockets = [];

  // notices: false starts the app without a notification server on its bus.
  // box: the sandbox of an app already launched, for a second start of the same player.
  // env: variables added to the app's environment (a fake LAN daemon's port, say).
  const launch = async ({ args = [], notices = true, box, env = {} } = {}) => {
    if (notices && !(NOTIFICATION_SERVER && fs.existsSync(NOTIFICATION_SERVER))) {
      throw new Error('TERVALIN_NOTIFICATION_SERVER does not name the built tervalin_notification_server');
    }
    const own = box || sandbox();
    if (!box) boxes.push(own);
    const n = apps.length;
    const socketPath = path.join(own.hook, `hook-${n}.sock`);
    const controlPath = path.join(own.hook, `notices-${n}.sock`);
    const child = spawn('dbus-run-session', [...sessionConfig(), '--', 'sh', '-c', LAUNCHER, 'sh', notices ? NOTIFICATION_SERVER : '',
      controlPath, APP, ...args], { env: { ...envFor(own, url, socketPath, backend.ctx.media.url), ...env }, stdio: ['ignore', 'inherit', 'inherit'],
      detached: true });
    apps.push(child);
    // An app that ends before its hook is up fails the journey at once, not at the time limit.
    const ended = () => (child.exitCode !== null || child.signalCode !== null
      ? `the app ended (code ${child.exitCode}, signal ${child.signalCode})` : null);
    const hook = await Hook.connect(socketPath, ended);
    const server = notices ? await Notices.connect(controlPath) : null;
    return { child, hook, notices: server, box: own, exited: () => exitOf(child) };
  };

  // Another start of the app as a desktop makes it for a link: no hook, the player's folders
  // (the first player's unless another app is named).
  const open = (link, app) => {
    const box = app ? app.box : boxes[0];
    const env = envFor(box, url, '', backend.ctx.media.url);
    delete env.TERVALIN_AUTOMATION_SOCKET;
    const child = spawn(APP, [link], { env, stdio: ['ignore', 'inherit', 'inherit'] });
    apps.push(child);
    return exitOf(child);
  };

  // What a control call sends: the run's token, as JSON.
  const controlHeaders = { 'x-tervalin-control': backend.ctx.controlToken, 'content-type': 'application/json' };
  // The one place the control API is called; throws on a refusal.
  const control = async (method, route, body) => {
    const init = { method, headers: controlHeaders };
    if (body !== undefined) init.body = JSON.stringify(body);
    const reply = await fetch(`${url}/_control${route}`, init);
    const answer = await reply.json();
    if (!reply.ok) throw new Error(`control ${method} ${route} answered ${reply.status}: ${JSON.stringify(answer)}`);
    return answer;
  };

  // The mail the backend wrote, newest last.
  const outbox = async () => (await control('GET', '/outbox')).mails;
  const reports = async () => (await control('GET', '/reports')).reports;
  // {user, password}: a new account, as sign-up makes it.
  const createUser = (fields) => control('POST', '/users', fields);
  // A session token, as a sign-in gives.
  const signIn = async (username, password) => {
    const reply = await rest(url, 'POST', '/auth/sign-in', { body: { username, password } });
    if (reply.status !== 200) throw new Error(`sign-in of ${username} answered ${reply.status}`);
    return reply.body.token;
  };
  const befriend = async (one, two) => (await control('POST', '/friendships', { users: [one, two] })).friendship;
  const createMatch = async (fields) => (await control('POST', '/matches', fields)).match;
  // "running" or "finished", with the events of the backend's timer.
  const setMatchStatus = async (id, status) => (await control('POST', `/matches/${id}/status`, { status })).match;
  // A socket.io client signed in with the token, as the app's own socket is.
  const socketAs = (token) => new Promise((resolve, reject) => {
    const socket = io(url, { transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    sockets.push(socket);
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });

  const stop = async () => {
    for (const socket of sockets) socket.disconnect();
    for (const child of apps) {
      try {
        if (child.spawnargs[0] === 'dbus-run-session') process.kill(-child.pid, 'SIGKILL');
        else if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      } catch {
        // the group has already gone
      }
    }
    await backend.close();
    for (const box of boxes) box.remove();
  };

  return {
    backend, url, launch, open, control, controlHeaders, outbox, reports, createUser, signIn, befriend, createMatch,
    setMatchStatus, socketAs, stop,
  };
}

// The backend's REST API as another client would call it.
async function rest(url, method, route, { body, token } = {}) {
  const headers = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const reply = await fetch(`${url}${route}`, { method, headers, body: body && JSON.stringify(body) });
  return { status: reply.status, body: await reply.json() };
}

// Signs a user in through the sign-in page (a seeded one by default) and waits for the home page.
async function signInThroughApp(hook, username, password = 'tervalin-demo') {
  await hook.waitForRoute('/welcome');
  await hook.click('welcome_login');
  await hook.waitForRoute('/login');
  await hook.type('username_edit', username);
  await hook.type('password_edit', password);
  await hook.click('login_submit');
  await hook.waitForRoute('/home-user');
}

const FAKE_DAEMON = process.env.TERVALIN_FAKE_DAEMON || '';

// The LAN daemon's stand-in (tests/lan/fake_daemon_main.cpp) on a free loopback port: hand its
// port to an app as TERVALIN_LAN_DAEMON_PORT. It answers "Connected" with ip after a Connect.
async function startFakeDaemon({ ip = '100.64.0.5' } = {}) {
  if (!(FAKE_DAEMON && fs.existsSync(FAKE_DAEMON))) {
    throw new Error('TERVALIN_FAKE_DAEMON does not name the built tervalin_fake_daemon');
  }
  const child = spawn(FAKE_DAEMON, ['--port', '0', '--ip', ip], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const line = /^port (\d+)$/m.exec(seen);
      if (line) resolve(Number(line[1]));
    });
    child.on('exit', (code) => reject(new Error(`the fake daemon ended (code ${code})`)));
  });
  return { port, ip, stop: () => { child.kill('SIGTERM'); return exitOf(child); } };
}

module.exports = {
  skip, startSession, startFakeDaemon, sandbox, envFor, sessionConfig, Hook, Notices, waitFor, exitOf, rest, signInThroughApp, SOURCE_DIR, APP,
};
