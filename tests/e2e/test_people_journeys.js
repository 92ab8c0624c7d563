'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor, signInThroughApp: signIn } = require('./harness');

// Two players, each in an app of their own: one finds the other and asks to connect, the other
// hears of it on the bell and on the desktop and accepts, and the first one's search row follows.
describe('people journeys', { skip }, () => {
  it('finds a player, asks to connect, and the request is accepted from the notifications page', async () => {
    const session = await startSession();
    try {
      const ana = await session.createUser({ username: 'ana_people', name: 'Ana People' });
      const ben = await session.createUser({ username: 'ben_people', name: 'Ben People' });
      const appA = await session.launch();
      const appB = await session.launch();
      await signIn(appA.hook, 'ana_people', ana.password);
      await signIn(appB.hook, 'ben_people', ben.password);

      // Nothing unread yet: the bell says its name alone.
      const bell = await appB.hook.waitForWidget('notificationBellIcon');
      assert.equal(bell.label, 'Notifications');

      // No screen links to the search: ana opens it by its location.
      await appA.hook.must({ cmd: 'go', location: '/search' });
      await appA.hook.waitForRoute('/search');
      await appA.hook.type('search_input_edit', 'ben_peo');
      const rowOf = async (hook) => {
        const reply = await hook.send({ cmd: 'rows', name: 'userSearchResults' });
        return reply.ok ? (reply.rows || []).map((row) => row.text).find((text) => text.includes('@ben_people')) : null;
      };
      const found = await waitFor('ben in the results', () => rowOf(appA.hook));
      assert.match(found, /Ben People @ben_people, Add/);
      await appA.hook.must({ cmd: 'activateRow', name: 'userSearchResults', row: found });
      // The server's answer turns the row into a sent request.
      await waitFor('the sent request on the row', async () => ((await rowOf(appA.hook)) || '').endsWith('Requested'));

      // Ben's bell counts it, and his desktop shows the request.
      await waitFor('the bell at 1', async () => {
        const reply = await appB.hook.send({ cmd: 'read', name: 'notificationBellIcon' });
        return reply.ok && reply.label === 'Notifications (1)';
      });
      const notice = await appB.notices.waitFor('of the request', (n) => /ana_people|Ana People/.test(`${n.summary} ${n.body}`));
      await appB.notices.tap(notice);
      await appB.hook.waitForRoute('/notifications');

      // The request tile opens the dialog; ben accepts.
      const tile = await waitFor('the request tile', async () => {
        const reply = await appB.hook.send({ cmd: 'rows', name: 'notificationsList' });
        return reply.ok ? (reply.rows || []).map((row) => row.text).find((text) => text.includes('wants to join')) : null;
      });
      await appB.hook.must({ cmd: 'activateRow', name: 'notificationsList', row: tile });
      await appB.hook.click('dialogSecond');

      // Partners now: ana's row offers the chat.
      await waitFor('the chat action on ana\'s row', async () => ((await rowOf(appA.hook)) || '').endsWith('Messages'));
      // The accepted request leaves ben's list.
      await waitFor('the request gone from ben\'s list', async () => {
        const reply = await appB.hook.send({ cmd: 'rows', name: 'notificationsList' });
        return reply.ok && !(reply.rows || []).some((row) => row.text.includes('wants to join'));
      });

      for (const app of [appA, appB]) {
        await app.hook.send({ cmd: 'quit' });
        assert.equal((await app.exited()).code, 0);
      }
    } finally {
      await session.stop();
    }
  });
});
