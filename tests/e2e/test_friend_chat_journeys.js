'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor, signInThroughApp: signIn } = require('./harness');

// The texts of a list's rows, or null while the list is not there.
async function rowTexts(hook, name) {
  const reply = await hook.send({ cmd: 'rows', name });
  return reply.ok ? (reply.rows || []).map((row) => row.text) : null;
}

async function rowWith(hook, name, test) {
  return ((await rowTexts(hook, name)) || []).find(test) || null;
}

// Two friends, each in an app of their own: one opens the other from the friends page and
// writes, the other sees the unread count on the side bar and the unread conversation, opens it,
// and the first one's conversation turns read; a reply moves to the top of the first one's list.
describe('friend chat journeys', { skip }, () => {
  it('writes to a friend from the friends page, and the friend reads and answers', async () => {
    const session = await startSession();
    try {
      const ana = await session.createUser({ username: 'ana_chat', name: 'Ana Chat' });
      const ben = await session.createUser({ username: 'ben_chat', name: 'Ben Chat' });
      const cleo = await session.createUser({ username: 'cleo_chat', name: 'Cleo Chat' });
      await session.befriend(ana.user._id, ben.user._id);
      await session.befriend(ana.user._id, cleo.user._id);
      const appA = await session.launch();
      const appB = await session.launch();
      await signIn(appA.hook, 'ana_chat', ana.password);
      await signIn(appB.hook, 'ben_chat', ben.password);

      // Nothing unread yet: the chat item says its name alone.
      const chatItem = await appB.hook.waitForWidget('sideNavChat');
      assert.equal(chatItem.label, 'Chat');

      // Ana's friends, by name: Ben before Cleo.
      await appA.hook.must({ cmd: 'go', location: '/friendships' });
      await appA.hook.waitForRoute('/friendships');
      const friends = await waitFor('two friends on the grid', async () => {
        const texts = await rowTexts(appA.hook, 'friendsList');
        return texts && texts.length === 2 ? texts : null;
      });
      assert.deepEqual(friends, ['Ben Chat @ben_chat', 'Cleo Chat @cleo_chat']);
      await appA.hook.must({ cmd: 'activateRow', name: 'friendsList', row: 'Ben Chat @ben_chat' });
      await appA.hook.waitForRoute('/user-chat');
      await appA.hook.waitForText('chatUserName', (text) => text === 'Ben Chat');

      // Ana writes; the message shows in her list.
      await waitFor('the composer', async () => {
        const reply = await appA.hook.send({ cmd: 'read', name: 'messageComposer' });
        return reply.ok && reply.visible && reply.enabled !== false;
      });
      await appA.hook.type('messageComposer', 'hello ben');
      await appA.hook.press('Enter', 'messageComposer');
      await waitFor('the message in ana\'s list', () => rowWith(appA.hook, 'messageList', (t) => t.includes('hello ben')));

      // Ben's side bar counts one unread conversation, and his list marks it.
      await waitFor('the chat item at 1', async () => {
        const reply = await appB.hook.send({ cmd: 'read', name: 'sideNavChat' });
        return reply.ok && reply.label === 'Chat (1)';
      });
      await appB.hook.click('sideNavChat');
      await appB.hook.waitForRoute('/chat');
      const unread = await waitFor('ana\'s conversation, unread', () =>
        rowWith(appB.hook, 'conversationList', (t) => t.startsWith('Ana Chat, ') && t.includes('hello ben')));
      assert.match(unread, /, Unread$/);

      // Ben opens it: the count goes, and Ana's conversation turns read.
      await appB.hook.must({ cmd: 'activateRow', name: 'conversationList', row: unread });
      await waitFor('the message in ben\'s list', () => rowWith(appB.hook, 'messageList', (t) => t.includes('hello ben')));
      await waitFor('the chat item without a count', async () => {
        const reply = await appB.hook.send({ cmd: 'read', name: 'sideNavChat' });
        return reply.ok && reply.label === 'Chat';
      });
      await appA.hook.click('sideNavChat');
      await appA.hook.waitForRoute('/chat');
      await waitFor('ana\'s conversation with ben, read', () =>
        rowWith(appA.hook, 'conversationList', (t) => t.startsWith('Ben Chat, ') && t.endsWith(', Read')));

      // Ben answers at once; on Ana's page his conversation is the first, with the answer,
      // unread, even when it comes within the second of her message (the store keeps dates to
      // the second).
      await appB.hook.type('messageComposer', 'hi ana');
      await appB.hook.press('Enter', 'messageComposer');
      await waitFor('the answer on top of ana\'s list', async () => {
        const texts = await rowTexts(appA.hook, 'conversationList');
        return texts && texts.length > 0 && texts[0].startsWith('Ben Chat, ') && texts[0].includes('hi ana') ? texts : null;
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
