'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor, signInThroughApp, rest } = require('./harness');

// The rows of an item view as a screen reader reads them.
async function rowTexts(hook, name) {
  const reply = await hook.send({ cmd: 'rows', name });
  return reply.ok ? reply.rows.map((row) => row.text) : [];
}

// The ids of the cards a screen reader finds in the list, in their order.
async function cardIds(hook) {
  const reply = await hook.send({ cmd: 'rows', name: 'match_cards', count: 500 });
  return reply.ok ? reply.rows.map((row) => row.roles.key) : [];
}

// Every match of the player's list as the backend pages it out, newest date first.
async function backendList(url, token, type) {
  const ids = [];
  for (;;) {
    const cursor = ids.length > 0 ? `&cursor=${ids[ids.length - 1]}` : '';
    const reply = await rest(url, 'GET', `/match/player-matches?type=${type}&sort=desc&limit=50&sortBy=date${cursor}`,
      { token });
    assert.equal(reply.status, 200);
    ids.push(...reply.body.map((match) => match._id));
    if (reply.body.length < 50) return ids;
  }
}

// The filter chosen and its list's first page shown (not the cards of the list before it).
async function showList(hook, filter, expected) {
  await hook.click(`matches_filter_${filter}`);
  await hook.waitForWidget('match_cards');
  await waitFor(`the first page of ${filter}`, async () => (await cardIds(hook))[0] === expected[0]);
}

// As a person reads a list to its end: the wheel over the cards until no spinner turns under
// them; the cards then shown.
async function wheelToTheEnd(hook, what) {
  return waitFor(`the end of ${what}`, async () => {
    await hook.must({ cmd: 'wheel', name: 'match_cards', dy: -10 });
    const spinner = await hook.send({ cmd: 'read', name: 'matches_trailing_spinner' });
    return spinner.ok && !spinner.visible ? cardIds(hook) : null;
  }, 120000);
}

async function openMyMatches(hook, filter) {
  await hook.click('sideNavMatches');
  await hook.waitForRoute('/matches');
  await hook.click(`matches_filter_${filter}`);
  await hook.waitForWidget('match_cards');
}

describe('browsing journeys', { skip }, () => {
  it('a match owned by A and joined by B is under Created for A, under Joined for B, who opens it', async () => {
    const session = await startSession();
    try {
      const ann = await session.createUser({ username: 'ann_owner', platforms: [4] });
      const ben = await session.createUser({ username: 'ben_player', platforms: [4] });
      const match = await session.createMatch({ user: ann.user._id, title: 'Browse cup', joined: [ben.user._id] });
      const a = await session.launch();
      const b = await session.launch();
      await signInThroughApp(a.hook, 'ann_owner', ann.password);
      await signInThroughApp(b.hook, 'ben_player', ben.password);

      await openMyMatches(a.hook, 'created');
      await waitFor('the match under Created for A', async () =>
        (await rowTexts(a.hook, 'match_cards')).some((text) => text.startsWith('Browse cup')));

      await openMyMatches(b.hook, 'joined');
      let index = -1;
      await waitFor('the match under Joined for B', async () => {
        index = (await rowTexts(b.hook, 'match_cards')).findIndex((text) => text.startsWith('Browse cup'));
        return index >= 0;
      });
      // B's Created list does not hold it.
      await b.hook.click('matches_filter_created');
      await waitFor('B\'s created list settled', async () => {
        const reply = await b.hook.send({ cmd: 'read', name: 'matches_message' });
        const rows = await rowTexts(b.hook, 'match_cards');
        return (reply.ok && reply.visible) || rows.length > 0 ? true : null;
      });
      assert.ok(!(await rowTexts(b.hook, 'match_cards')).some((text) => text.startsWith('Browse cup')));

      // Back to Joined; the card opens the match page.
      await b.hook.click('matches_filter_joined');
      await waitFor('the joined card again', async () => {
        index = (await rowTexts(b.hook, 'match_cards')).findIndex((text) => text.startsWith('Browse cup'));
        return index >= 0;
      });
      await b.hook.must({ cmd: 'click', name: 'match_cards', row: index });
      await b.hook.waitForRoute(`/match/${match._id}`);

      await a.hook.send({ cmd: 'quit' });
      await b.hook.send({ cmd: 'quit' });
    } finally {
      await session.stop();
    }
  });

  it('My Matches reads every seeded match of each list to its end, and a match just created is in All and Created', async () => {
    const session = await startSession({ backendArgs: ['--seed'] });
    try {
      const token = await session.signIn('alice', 'tervalin-demo');
      const app = await session.launch();
      await signInThroughApp(app.hook, 'alice');
      await app.hook.click('sideNavMatches');
      await app.hook.waitForRoute('/matches');
      for (const filter of ['created', 'joined', 'all']) {
        const expected = await backendList(session.url, token, filter);
        assert.ok(expected.length > 20, `the seed gives alice three pages of ${filter}`);
        await showList(app.hook, filter, expected);
        const shown = await wheelToTheEnd(app.hook, filter);
        // The store keeps dates to the second, so matches a few milliseconds apart may swap.
        assert.deepEqual([...shown].sort(), [...expected].sort(), `every match of ${filter}`);
      }

      // A match for today: it sorts after the seeded ones to come, so it is at the end.
      await app.hook.click('sideNavNewMatch');
      await app.hook.waitForRoute('/new');
      await app.hook.click('platform_pick_4');
      await app.hook.waitForWidget('latest_games_view');
      await waitFor('a latest game', async () => (await app.hook.send({ cmd: 'click', name: 'latest_games_view', row: 0 })).ok);
      await app.hook.waitForWidget('new_match_form');
      await app.hook.type('new_match_title_edit', 'Tonight at once');
      await app.hook.click('new_match_submit');
      await app.hook.waitForRoute('/matches');
      for (const filter of ['all', 'created']) {
        const expected = await backendList(session.url, token, filter);
        await showList(app.hook, filter, expected);
        const shown = await wheelToTheEnd(app.hook, `${filter} after the new match`);
        assert.deepEqual([...shown].sort(), [...expected].sort(), `${filter} after the new match`);
        const texts = await rowTexts(app.hook, 'match_cards');
        assert.ok(texts.some((text) => text.startsWith('Tonight at once')), `the new match under ${filter}`);
      }
      await app.hook.send({ cmd: 'quit' });
    } finally {
      await session.stop();
    }
  });
});
