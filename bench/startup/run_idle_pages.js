#!/usr/bin/env node
'use strict';

// Idle CPU on every page, beside the floor program. The app (a build with the automation hook)
// runs against the seeded local backend, signed in as alice, with the scripted room; it is
// taken page by page through the hook: welcome, home, My Matches, the 10,000-message chat with
// chen, a match page, the room of two without tracks (bruno joins the scripted room) and a
// match's LAN panel. On each it is left SETTLE seconds, then its CPU time (user and system,
// /proc/PID/stat) is read over IDLE seconds, while the floor program (one empty window) runs
// beside it over the same seconds. Each page's row is the app's share of a core beyond the
// floor's, the median of RUNS starts; the budget is 1 % a page.
//
//   node bench/startup/run_idle_pages.js --app build-bench/src/app/tervalin \
//     --floor build-bench/bench/startup/startup_floor [--runs 2] [--settle 3] [--idle 10]
//
// Runs inside an X display (scripts/bench.sh runs it under xvfb-run); each app has its own
// D-Bus session and keyring (the journeys' harness).

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!args.app || !args.floor) {
  console.error('usage: run_idle_pages.js --app TERVALIN --floor STARTUP_FLOOR [--runs N] [--settle S] [--idle S]');
  process.exit(2);
}
process.env.TERVALIN_APP = path.resolve(args.app);
const harness = require(path.join(__dirname, '..', '..', 'tests', 'e2e', 'harness'));
const { startSession, waitFor, signInThroughApp, exitOf } = harness;

const RUNS = Number(args.runs || process.env.IDLE_PAGE_RUNS || 2);
const SETTLE_S = Number(args.settle || 3);
const IDLE_S = Number(args.idle || 10);
const BUDGET = Number(args.budget || 0.01);
const TICKS = 100; // USER_HZ on Linux
const platform = process.env.QT_QPA_PLATFORM || (process.env.DISPLAY ? 'xcb' : 'offscreen');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(')').pop().trim().split(/\s+/);
  return (Number(fields[11]) + Number(fields[12])) / TICKS; // utime, stime
}

// The app under dbus-run-session and the launcher's shell: the descendant named tervalin.
function appPid(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(entry), name });
    } catch {
      // gone meanwhile
    }
  }
  const queue = [root];
  while (queue.length) {
    for (const child of children.get(queue.shift()) || []) {
      if (child.name === 'tervalin') return child.pid;
      queue.push(child.pid);
    }
  }
  return null;
}

const shown = async (hook, name) => {
  const reply = await hook.send({ cmd: 'read', name });
  return reply.ok && reply.visible;
};

async function rowWith(hook, name, test) {
  const reply = await hook.send({ cmd: 'rows', name });
  return reply.ok ? ((reply.rows || []).map((row) => row.text).find(test) || null) : null;
}

// The pages in the order a player reaches them; each step leaves the app on its page.
function pages(session, matches) {
  const { store } = session.backend.ctx;
  return [
    ['welcome', async (hook) => hook.waitForRoute('/welcome')],
    ['home', async (hook) => signInThroughApp(hook, 'alice')],
    ['My Matches', async (hook) => {
      await hook.click('sideNavMatches');
      await hook.waitForRoute('/matches');
    }],
    ['the 10,000-message chat', async (hook) => {
      await hook.click('sideNavChat');
      await hook.waitForRoute('/chat');
      const chen = await waitFor('the conversation with chen', () =>
        rowWith(hook, 'conversationList', (text) => text.startsWith('Chen Wei, ')));
      await hook.must({ cmd: 'activateRow', name: 'conversationList', row: chen });
      await waitFor('its messages', async () => {
        const reply = await hook.send({ cmd: 'rows', name: 'messageList' });
        return reply.ok && (reply.rows || []).length > 0;
      });
    }],
    ['the match page', async (hook) => {
      await hook.must({ cmd: 'go', location: `/match/${matches.room._id}` });
      await hook.waitForRoute(`/match/${matches.room._id}`);
      await waitFor('the live-room card', () => shown(hook, 'liveRoomJoinButton'));
    }],
    ['the room of two, no tracks', async (hook) => {
      await hook.click('liveRoomJoinButton');
      await hook.waitForRoute('/room');
      await waitFor('the room joined', async () =>
        (await hook.must({ cmd: 'room', action: 'state' })).status === 'LiveKitStatus.connected');
      const bruno = store.userByLogin('bruno');
      await hook.must({ cmd: 'room', action: 'join', identity: bruno.id, name: 'bruno' });
      await waitFor('bruno on the stage', () => shown(hook, 'roomMainTile'));
    }],
    ['the LAN panel', async (hook) => {
      await hook.must({ cmd: 'go', location: `/match/${matches.lan._id}` });
      await hook.waitForRoute(`/match/${matches.lan._id}`);
      await hook.waitForWidget('lanPanel');
      await hook.waitForWidget('lanToggleButton');
    }],
  ];
}

async function oneRun(run) {
  const session = await startSession({ backendArgs: ['--seed'] });
  const box = harness.sandbox();
  let floor = null;
  try {
    const { store } = session.backend.ctx;
    const alice = store.userByLogin('alice');
    const bruno = store.userByLogin('bruno');
    const matches = {
      room: await session.createMatch({ user: alice.id, title: 'Idle room', joined: [bruno.id] }),
      lan: await session.createMatch({ user: alice.id, title: 'Idle LAN', joined: [bruno.id], lanEnabled: true }),
    };
    await session.setMatchStatus(matches.room._id, 'running');
    await session.setMatchStatus(matches.lan._id, 'running');
    const env = { TERVALIN_SCRIPTED_ROOM: '1', QT_QPA_PLATFORM: platform };
    floor = spawn(path.resolve(args.floor), [], {
      env: { ...process.env, QT_QPA_PLATFORM: platform, HOME: box.home, XDG_RUNTIME_DIR: box.runtime },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const app = await session.launch({ notices: false, env });
    const results = [];
    for (const [name, reach] of pages(session, matches)) {
      await reach(app.hook);
      await sleep(SETTLE_S * 1000);
      const pid = appPid(app.child.pid);
      if (!pid) throw new Error('the app process was not found');
      const before = [cpuSeconds(pid), cpuSeconds(floor.pid)];
      await sleep(IDLE_S * 1000);
      const after = [cpuSeconds(pid), cpuSeconds(floor.pid)];
      const appShare = (after[0] - before[0]) / IDLE_S;
      const floorShare = (after[1] - before[1]) / IDLE_S;
      results.push({ name, app: appShare, floor: floorShare });
      console.error(`  run ${run}: ${name}: app ${(100 * appShare).toFixed(2)} %, floor ${(100 * floorShare).toFixed(2)} %`);
    }
    await app.hook.send({ cmd: 'quit' });
    await Promise.race([app.exited(), sleep(10000)]);
    return results;
  } finally {
    if (floor) {
      floor.kill('SIGTERM');
      await exitOf(floor);
    }
    await session.stop();
    box.remove();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

(async () => {
  const runs = [];
  for (let run = 1; run <= RUNS; run += 1) runs.push(await oneRun(run));
  console.log(`== idle CPU per page over ${IDLE_S} s after ${SETTLE_S} s, beside the floor program,`
    + ` median of ${RUNS} (${platform}, ${os.cpus().length} CPUs)`);
  let over = 0;
  for (let i = 0; i < runs[0].length; i += 1) {
    const extras = runs.map((r) => r[i].app - r[i].floor);
    const extra = median(extras);
    const verdict = extra <= BUDGET ? 'within' : 'OVER';
    if (extra > BUDGET) over += 1;
    console.log(`  ${runs[0][i].name}: ${(100 * extra).toFixed(2)} % of a core beyond the floor`
      + ` (runs: ${extras.map((e) => (100 * e).toFixed(2)).join(', ')} %; ${verdict} the budget of`
      + ` ${(100 * BUDGET).toFixed(0)} %)`);
  }
  process.exit(over ? 1 : 0);
})().catch((error) => {
  console.error(`idle pages: FAILED: ${error.stack || error}`);
  process.exit(1);
});
