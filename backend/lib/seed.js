'use strict';

// A few users, partnerships, matches, conversations and notifications, so that a first start of
// the app is not empty. Runs only on an empty store; the accounts are listed in the README.
const SEED_PASSWORD = 'tervalin-demo';

// The long conversations: one match chat and one user chat of this many messages each, for the
// run command and the chat benchmark.
const LONG_CHAT = 10000;

const LINES = [
  'gg', 'Are you still up for ranked tonight? I can host from 21:00.', 'ok, see you there',
  'I moved the lobby to the EU server, the ping is better for most of us. Bring a headset: voice is on and we '
    + 'sort out the teams at the start.',
  'Warm-up first?', 'One more round and I am off.',
];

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

// More than two pages (20 a page) of alice's friends besides bruno and chen, a few of whom have
// written to her and wait for an answer.
const FRIEND_FIRST = ['Ada', 'Bea', 'Cai', 'Dov', 'Ema', 'Fin', 'Gus', 'Hana', 'Ivo', 'Juno', 'Kai', 'Lia', 'Milo',
  'Nia', 'Otto'];
const FRIEND_LAST = ['Varga', 'Okoro', 'Lindqvist'];
const FRIENDS = FRIEND_LAST.flatMap((last, l) => FRIEND_FIRST.map((first, f) => ({
  name: `${first} ${last}`, username: `${first.toLowerCase()}${l + 1}`,
  email: `${first.toLowerCase()}${l + 1}@example.test`, platforms: [[4], [187], [7]][(f + l) % 3],
}))).slice(0, 43);
const FRIEND_NOTES = ['Up for a round later?', 'Thanks for the match yesterday!', 'Did you see the new patch notes?'];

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

    // Three pages (of ten) of matches for each of alice's lists: thirty she made, spread over her
    // platforms and their games, and thirty of bruno's and chen's that she joined.
    const onPlatform = { 4: [1001, 1007, 1009, 1008, 1012], 187: [1013, 1002, 1005, 1006], 7: [1014, 1015, 1011, 1027] };
    const platforms = Object.keys(onPlatform).map(Number);
    for (let n = 0; n < 30; n += 1) {
      const platform = platforms[n % platforms.length];
      const games = onPlatform[platform];
      store.createMatch({ game: game(games[n % games.length]), platform, date: hours(72 + n * 5).toISOString(),
        user: alice.id, inviteds: [], joined: [alice.id], title: `Alice's session ${n + 1}`, description: '',
        duration: 30 + (n % 4) * 15, private: false, lanEnabled: platform !== 187 });
      const host = n % 2 === 0 ? bruno : chen;
      const hostPlatform = n % 2 === 0 ? 4 : 7;
      const hostGames = onPlatform[hostPlatform];
      store.createMatch({ game: game(hostGames[n % hostGames.length]), platform: hostPlatform,
        date: hours(74 + n * 5).toISOString(), user: host.id, inviteds: [alice.id], joined: [host.id, alice.id],
        title: `${host.name.split(' ')[0]}'s lobby ${n + 1}`, description: '', duration: 60, private: false,
        lanEnabled: true });
    }

    const say = (conversation, creator, content, minutesAgo, status = 2) => store.saveMessage({ conversation, creator,
      content, type: 0, status, date: new Date(Date.now() - minutesAgo * 60000) });
    say(ab.id, bruno.id, 'Are we still on for Friday?', 180);
    say(ab.id, alice.id, 'Yes! I made the match, you are invited.', 175);
    say(ab.id, bruno.id, 'Great, see you there.', 170, 0);
    say(ac.id, chen.id, 'Cup night on Sunday, want to join?', 60, 0);
    store.saveMessage({ conversation: rocket.id, creator: alice.id, content: 'Warm-up at 20:45', type: 2,
      date: new Date(Date.now() - 30 * 60000) });

    // A minute apart, the newest an hour ago, the speakers taking turns in runs of one to three.
    const marathon = store.createMatch({ game: game(1003), platform: 4, date: hours(72).toISOString(), user: chen.id,
      inviteds: [alice.id, bruno.id], joined: [chen.id, alice.id, bruno.id], title: 'Season marathon',
      description: 'The long-running squad chat.', duration: 120, private: false, lanEnabled: false });
    const longChat = (conversation, type, speakers) => {
      for (let i = 0; i < LONG_CHAT; i += 1) {
        const minutesAgo = 60 + (LONG_CHAT - i);
        store.saveMessage({ conversation, creator: speakers[Math.floor(i / ((i % 3) + 1)) % speakers.length].id,
          content: `${LINES[i % LINES.length]} (${i + 1})`, type, status: 2,
          date: new Date(Date.now() - minutesAgo * 60000) });
      }
    };
    longChat(marathon.id, 2, [chen, alice, bruno]);
    longChat(ac.id, 0, [alice, chen]);

    // More than one page of alice's notifications (20 a page), oldest first and a minute apart:
    // invitations with their game's picture, a welcome notice, then requests from two players who
    // are not her partners yet.
    const invitations = [[cup, chen, 1014], [rocket, bruno, 1003], [retakes, bruno, 1001]];
    let minutesAgo = 30;
    const at = () => new Date(Date.now() - (minutesAgo--) * 60000);
    for (let i = 0; i < 20; i += 1) {
      const [match, owner, rawgId] = invitations[i % invitations.length];
      store.createNotification({ user: alice.id, type: 2, title: match.title,
        // Stored as the picture's path: the origin is known only once the server listens.
        thumb: store.gameByRawgId(rawgId).background,
        sender: owner.id, path: match.id, date: at() });
    }
    store.createNotification({ user: alice.id, type: 0, title: 'Welcome to Tervalin!', path: cup.id, date: at() });
    for (const requester of REQUESTERS.map((u) => store.createUser({ ...u, password: SEED_PASSWORD }))) {
      store.createRequest(requester.id, alice.id);
      store.createNotification({ user: alice.id, type: 1, title: requester.username, thumb: requester.thumb || null,
        sender: requester.id, path: `/user/${requester.id}`, date: at() });
    }

    FRIENDS.forEach((u, i) => {
      const friend = store.createUser({ ...u, password: SEED_PASSWORD });
      const friendship = store.createFriendship(alice.id, friend.id);
      if (i < FRIEND_NOTES.length) say(friendship.id, friend.id, FRIEND_NOTES[i], 20 + i * 7, 0);
    });
  })();
  ctx.log(`backend: seeded ${USERS.map((u) => u.username).join(', ')} (password "${SEED_PASSWORD}")`);
  return true;
}

module.exports = { seed, SEED_PASSWORD, USERS, REQUESTERS, FRIENDS, LONG_CHAT };
