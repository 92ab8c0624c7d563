'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor, signInThroughApp } = require('./harness');

// The rows of an app's match chat: their texts and the mark each own bubble shows.
async function chatRows(hook) {
  const reply = await hook.send({ cmd: 'rows', name: 'messageList' });
  return reply.ok ? (reply.rows || []).map((row) => ({ text: row.text, tick: (row.roles || {}).tick })) : [];
}

function rowWith(hook, content) {
  return waitFor(`the bubble "${content}"`, async () => (await chatRows(hook)).find((row) => row.text.includes(content)));
}

function tickOf(hook, content, tick) {
  return waitFor(`the bubble "${content}" with its ${tick}`, async () => {
    const row = (await chatRows(hook)).find((r) => r.text.includes(content));
    return row && row.tick === tick ? row : null;
  });
}

// Two players of one match, each in an app of their own, on the match page: a message each way,
// each bubble with its clock until the server confirms it, then its tick; away from the page, a
// message naming the other player raises a notice on that player's desktop, a plain one does not.
describe('chat journeys', { skip }, () => {
  it('two players write in their match chat, and a mention reaches the other one\'s desktop', async () => {
    const session = await startSession();
    try {
      const ana = await session.createUser({ username: 'ana_chat', name: 'Ana Chat' });
      const ben = await session.createUser({ username: 'ben_chat', name: 'Ben Chat' });
      const match = await session.createMatch({ user: ana.user._id, title: 'Chat night', joined: [ben.user._id] });
      const appA = await session.launch();
      const appB = await session.launch();
      await signInThroughApp(appA.hook, 'ana_chat', ana.password);
      await signInThroughApp(appB.hook, 'ben_chat', ben.password);
      for (const app of [appA, appB]) {
        await app.hook.must({ cmd: 'go', location: `/match/${match._id}` });
        await app.hook.waitForWidget('matchChatInput');
        await app.hook.waitForWidget('messageComposer');
      }

      // A writes while the server holds its confirmations: the bubble shows at once with its
      // clock, B already has the message, and the confirmation brings the tick.
      await session.control('POST', '/chat', { holdConfirmations: true });
      await appA.hook.type('messageComposer', 'Ready for the first round?');
      await appA.hook.click('sendButton');
      await tickOf(appA.hook, 'Ready for the first round?', 'clock');
      const atB = await rowWith(appB.hook, 'Ready for the first round?');
      assert.match(atB.text, /^Ana Chat: Ready for the first round\?, \d\d:\d\d$/);
      assert.equal(atB.tick, '');
      await session.control('POST', '/chat', { holdConfirmations: false });
      await tickOf(appA.hook, 'Ready for the first round?', 'sent');

      // The other way, by Enter.
      await session.control('POST', '/chat', { holdConfirmations: true });
      await appB.hook.type('messageComposer', 'Almost, two minutes');
      await appB.hook.press('Enter', 'messageComposer');
      await tickOf(appB.hook, 'Almost, two minutes', 'clock');
      await rowWith(appA.hook, 'Ben Chat: Almost, two minutes');
      await session.control('POST', '/chat', { holdConfirmations: false });
      await tickOf(appB.hook, 'Almost, two minutes', 'sent');
      // Both were on the page: neither desktop was told.
      for (const app of [appA, appB]) assert.deepEqual((await app.notices.list()).filter((n) => /round|minutes/.test(n.body)), []);

      // B goes back from the match page (pages pushed over it would keep it and its room open); A
      // writes a plain message, then one naming B, chosen from the mention list.
      await appB.hook.click('topBarBack');
      await appB.hook.waitForRoute('/home-user');
      await waitFor('B out of the chat room', async () => (await session.control('GET', '/record')).events
        .some((e) => e.event === 'chat:disconnect_chat'));
      await appA.hook.type('messageComposer', 'No need to answer this');
      await appA.hook.click('sendButton');
      await tickOf(appA.hook, 'No need to answer this', 'sent');
      await appA.hook.type('messageComposer', '@ben');
      const candidate = await waitFor('ben in the mention list', async () => {
        const reply = await appA.hook.send({ cmd: 'rows', name: 'mentionList' });
        return reply.ok ? (reply.rows || []).find((row) => row.text === 'Ben Chat @ben_chat') : null;
      });
      await appA.hook.must({ cmd: 'activateRow', name: 'mentionList', row: candidate.text });
      await appA.hook.waitForText('messageComposer', (text) => text === '@ben_chat ');
      await appA.hook.must({ cmd: 'type', name: 'messageComposer', text: 'your turn', replace: false });
      await appA.hook.click('sendButton');
      await tickOf(appA.hook, '@ben_chat your turn', 'sent');

      const notice = await appB.notices.waitFor('of the mention', (n) => /@ben_chat your turn/.test(`${n.summary} ${n.body}`));
      assert.ok(notice);
      // The plain message came first, so its notice would have come before.
      const plain = (await appB.notices.calls()).filter((call) => JSON.stringify(call).includes('No need to answer this'));
      assert.deepEqual(plain, []);

      for (const app of [appA, appB]) {
        await app.hook.send({ cmd: 'quit' });
        assert.equal((await app.exited()).code, 0);
      }
    } finally {
      await session.stop();
    }
  });
});
