'use strict';

// A few users, partnerships, matches, conversations and notifications, so that a first start of
// the app is not empty. Runs only on an empty store; the accounts are listed in the README.
const SEED_PASSWORD = 'tervalin-demo';

const USERS = [
  { name: 'Alice Moreau', username: 'alice', email: 'alice@example.test', platforms: [4, 187, 7] },
  { name: 'Bruno Silva', username: 'bruno', email: 'bruno@example.test', platforms: [4, 186] },
  { name: 'Chen Wei', username: 'chen', email: 'chen@example.test', platforms: [187, 7, 21] },
];

// Players who have asked alice to connect.
const REQUESTERS = [
  { name: 'Dana Okafor', username: 'dana', email: 'dana@example.test', platforms: [4, 187] },
  { name: 'Eli Novak', username: 'eli', email: 'eli@example.test', platforms: [7] },
];

function seed(ctx) {
  const { store, db } = ctx;
  if (db.prepare('SELECT COUNT(*) n FROM users').get().n > 0) return false;
  const hours = (n) => new Date(Date.now() + n * 3600 * 1000);
  db.transaction(() => {
    const [alice, bruno, chen] = USERS.map((u) => store.createUser({ ...u, password: SEED_PASSWORD }));
    const ab = store.createFriendship(alice.id, bruno.id);
    const ac = store.createFriendship(alice.id, chen.id);
    const game = (rawgId) => store.gameByRawgId(rawgId).id;

    const rocket = store.createMatch({ game: game(1003), platform: 4, date: hours(26).toISOString(), user: alice.id,
      inviteds: [bruno.id], joined: [alice.id, bruno.id], title: 'Friday ranked doubles',
      description: 'Two rounds of doubles, then free play.', duration: 90, private: false, lanEnabled: false });
    const cup = store.createMatch({ game: game(1014), platform: 7, date: hours(50).toISOString(), user: chen.id,
      inviteds: [alice.id], joined: [chen.id], title: 'Mario Kart cup night',
      description: '150cc, all cups.', duration: 60, private: false, lanEnabled: true });
    const retakes = store.createMatch({ game: game(1001), platform: 4, date: hours(-30).toISOString(), user: bruno.id,
      inviteds: [], joined: [bruno.id, alice.id], title: 'Retakes practice', description: 'Warm-up before the league.',
      duration: 45, private: false, lanEnabled: false });

    const say = (conversation, creator, content, minutesAgo, status = 2) => store.saveMessage({ conversation, creator,
      content, type: 0, status, date: new Date(Date.now() - minutesAgo * 60000) });
    say(ab.id, bruno.id, 'Are we still on for Friday?', 180);
    say(ab.id, alice.id, 'Yes! I made the match, you are invited.', 175);
    say(ab.id, bruno.id, 'Great, see you there.', 170, 0);
    say(ac.id, chen.id, 'Cup night on Sunday, want to join?', 60, 0);
    store.saveMessage({ conversation: rocket.id, creator: alice.id, content: 'Warm-up at 20:45', type: 2,
      date: new Date(Date.now() - 30 * 60000) });

    // More than one page of alice's notifications (20 a page), oldest first and a minute apart:
    // invitations, a welcome notice, then requests from two players who are not her partners yet.
    const invitations = [[cup, chen], [rocket, bruno], [retakes, bruno]];
    let minutesAgo = 30;
    const at = () => new Date(Date.now() - (minutesAgo--) * 60000);
    for (let i = 0; i < 20; i += 1) {
      const [match, owner] = invitations[i % invitations.length];
      store.createNotification({ user: alice.id, type: 2, title: match.title, thumb: owner.thumb || null,
        sender: owner.id, path: match.id, date: at() });
    }
    store.createNotification({ user: alice.id, type: 0, title: 'Welcome to Tervalin!', path: cup.id, date: at() });
    for (const requester of REQUESTERS.map((u) => store.createUser({ ...u, password: SEED_PASSWORD }))) {
      store.createRequest(requester.id, alice.id);
      store.createNotification({ user: alice.id, type: 1, title: requester.username, thumb: requester.thumb || null,
        sender: requester.id, path: `/user/${requester.id}`, date: at() });
    }
  })();
  ctx.log(`backend: seeded ${USERS.map((u) => u.username).join(', ')} (password "${SEED_PASSWORD}")`);
  return true;
}

module.exports = { seed, SEED_PASSWORD, USERS, REQUESTERS };
