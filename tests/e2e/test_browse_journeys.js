'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor, signInThroughApp } = require('./harness');

// The rows of an item view as a screen reader reads them.
async function rowTexts(hook, name) {
  const reply = await hook.send({ cmd: 'rows', name });
  return reply.ok ? reply.rows.map((row) => row.text) : [];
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
});
