'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const fs = require('fs');
const path = require('path');
const { skip, startSession, waitFor, signInThroughApp, SOURCE_DIR } = require('./harness');

// The backend's SQLite module reads the app's own store file.
const Database = require(path.join(SOURCE_DIR, 'backend', 'node_modules', 'better-sqlite3'));

function storeFiles(dir) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...storeFiles(full));
    else if (entry.name.endsWith('.sqlite')) found.push(full);
  }
  return found;
}

describe('match journeys', { skip }, () => {
  it('A creates a match inviting B; B is told on the desktop and keeps the invitation', async () => {
    const session = await startSession();
    try {
      const ann = await session.createUser({ username: 'ann_maker', platforms: [4] });
      const ben = await session.createUser({ username: 'ben_guest', platforms: [4] });
      await session.befriend(ann.user._id, ben.user._id);
      const a = await session.launch();
      const b = await session.launch();
      await signInThroughApp(a.hook, 'ann_maker', ann.password);
      await signInThroughApp(b.hook, 'ben_guest', ben.password);

      // A: the wizard, as a user goes through it.
      await a.hook.click('sideNavNewMatch');
      await a.hook.waitForRoute('/new');
      await a.hook.click('platform_pick_4');
      await a.hook.waitForWidget('latest_games_view');
      let refused = '';
      await waitFor('a latest game', async () => {
        const reply = await a.hook.send({ cmd: 'click', name: 'latest_games_view', row: 0 });
        refused = reply.error;
        return reply.ok;
      }, 30000, () => null).catch((error) => { throw new Error(`${error.message} (${refused})`); });
      await a.hook.waitForWidget('new_match_form');
      await a.hook.type('new_match_title_edit', 'Journey cup');
      await a.hook.type('invite_search_field_edit', 'ben');
      await waitFor('ben in the results', async () => {
        const reply = await a.hook.send({ cmd: 'click', name: 'invite_results_view', row: 'ben_guest' });
        return reply.ok;
      });
      await a.hook.waitForWidget(`invitee_chip_${ben.user._id}`);
      await a.hook.click('new_match_submit');
      await a.hook.waitForRoute('/matches');

      // B: the invitation reaches the notification server on B's session bus at once.
      const notice = await b.notices.waitFor('of the invitation', (n) => /Journey cup/.test(`${n.summary} ${n.body}`));
      assert.ok(notice);
      // B's store holds it, named by the match's id.
      const row = await waitFor('the stored invitation', async () => {
        for (const file of storeFiles(b.box.data)) {
          const db = new Database(file, { readonly: true, fileMustExist: true });
          try {
            const found = db.prepare('SELECT * FROM notification WHERE type = 2 AND title = ?').get('Journey cup');
            if (found) return found;
          } catch {
            // the app may be writing its first tables
          } finally {
            db.close();
          }
        }
        return null;
      });
      assert.match(String(row.path), /^[^/]+$/);
      await a.hook.send({ cmd: 'quit' });
      await b.hook.send({ cmd: 'quit' });
    } finally {
      await session.stop();
    }
  });

  it('B opens A\'s match from its link and joins; A blocks B, who is taken off; A cancels and B loses the details', async () => {
    const session = await startSession();
    try {
      const ann = await session.createUser({ username: 'ann_host', platforms: [4] });
      const ben = await session.createUser({ username: 'ben_player', platforms: [4] });
      const raid = await session.createMatch({ user: ann.user._id, title: 'Night raid', description: 'bring a mic' });
      // A second match, which B has already joined, for the cancel.
      const duel = await session.createMatch({ user: ann.user._id, title: 'Duel', joined: [ben.user._id] });
      const a = await session.launch();
      const b = await session.launch();
      await signInThroughApp(a.hook, 'ann_host', ann.password);
      await signInThroughApp(b.hook, 'ben_player', ben.password);

      // A shares the match: the link is on A's clipboard.
      await a.hook.must({ cmd: 'go', location: `/match/${raid._id}` });
      await a.hook.click('matchShare');
      const shared = await waitFor('the shared link', async () => {
        const text = await a.hook.clipboard();
        return /https?:\/\/\S+/.exec(text || '');
      });
      const link = new URL(shared[0]);
      assert.equal(link.pathname, `/match/${raid._id}`);

      // B opens it and joins: the join button gives way to the chat input.
      await b.hook.must({ cmd: 'go', location: link.pathname });
      await b.hook.waitForText('matchTitle', (text) => text === 'Night raid');
      await b.hook.click('joinMatchPress');
      await b.hook.waitForWidget('matchChatInput');
      await b.hook.waitForGone('joinMatchButton');

      // A's Manage users lists B among the joined players.
      await a.hook.click('matchDetailsButton');
      await a.hook.waitForWidget('matchDetailsTabs');
      await a.hook.press('Right', 'matchDetailsTabs');
      await a.hook.press('Right', 'matchDetailsTabs');
      await a.hook.waitForWidget('matchMembersManager');
      const benRow = await waitFor('B among the joined', async () => {
        const reply = await a.hook.send({ cmd: 'rows', name: 'managerJoined' });
        return reply.ok && (reply.rows || []).map((r) => r.text ?? r).find((t) => t.endsWith('@ben_player'));
      });

      // A blocks B: B's page leaves for the match list with the message.
      await a.hook.must({ cmd: 'activateRow', name: 'managerJoined', row: benRow });
      await a.hook.waitForWidget('memberConfirm');
      await a.hook.click('dialogConfirm');
      await a.hook.waitForLabel('User blocked successfully');
      await b.hook.waitForRoute('/matches');
      await b.hook.waitForLabel('The host has removed you from the match');

      // B on the other match sees its details button until A cancels it.
      await b.hook.must({ cmd: 'go', location: `/match/${duel._id}` });
      await b.hook.waitForText('matchTitle', (text) => text === 'Duel');
      await b.hook.waitForWidget('matchDetailsButton');
      await a.hook.press('Escape');
      await a.hook.waitForGone('matchDetailsDialog');
      await a.hook.must({ cmd: 'go', location: `/match/${duel._id}` });
      await a.hook.waitForText('matchTitle', (text) => text === 'Duel');
      await a.hook.click('matchDetailsButton');
      await a.hook.waitForWidget('matchDetailsTabs');
      await a.hook.press('Right', 'matchDetailsTabs');
      await a.hook.click('cancelMatchPress');
      await a.hook.waitForWidget('cancelMatchQuestion');
      await a.hook.click('dialogConfirm');
      await a.hook.waitForRoute('/matches');
      await b.hook.waitForGone('matchDetailsButton');
      assert.equal(await b.hook.route(), `/match/${duel._id}`);
      await a.hook.send({ cmd: 'quit' });
      await b.hook.send({ cmd: 'quit' });
    } finally {
      await session.stop();
    }
  });
});
