'use strict';

// The keyboard alone, as a person without a mouse meets the app: each form opens with the
// keyboard on its first field, Tab walks the controls in the order they are read, and Enter
// presses the focused button. The hook only reads which control has the keyboard (its name,
// as a screen reader says it, and its place on the screen); it types into the focused field.
const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { skip, startSession, waitFor } = require('./harness');

async function focused(hook) {
  return hook.must({ cmd: 'focus' });
}

// Whether b comes after a when the page is read: below it, or further right (on its line, or
// in a column of its own). Four pixels of slack for borders.
function readsAfter(a, b) {
  return b.y >= a.y + a.height - 4 || b.x >= a.x + a.width - 4;
}

// A whole round of Tab from where the keyboard is, until it comes back: the stops' names and
// the steps that go back against the reading order (the wrap from the end to the top is one).
async function tabRound(hook, limit = 40) {
  const first = await focused(hook);
  const stops = [first];
  for (let i = 0; i < limit; i += 1) {
    await hook.press('Tab');
    const now = await focused(hook);
    if (now.accessibleName === first.accessibleName && now.name === first.name) break;
    stops.push(now);
  }
  const breaks = [];
  stops.forEach((from, i) => {
    const to = stops[(i + 1) % stops.length];
    if (stops.length > 1 && !readsAfter(from.rect, to.rect)) breaks.push(`${from.accessibleName} -> ${to.accessibleName}`);
  });
  return { names: stops.map((s) => s.accessibleName), breaks };
}

// Tab until the control of that name has the keyboard (at most `limit` presses).
async function tabTo(hook, name, limit = 80) {
  for (let i = 0; i < limit; i += 1) {
    if ((await focused(hook)).accessibleName === name) return;
    await hook.press('Tab');
  }
  throw new Error(`Tab never reached ${name}; the keyboard is at ${JSON.stringify(await focused(hook))}`);
}

function opensOn(hook, name) {
  return waitFor(`${name} to have the keyboard`, async () => (await focused(hook)).accessibleName === name, 10000)
    .catch(async (e) => { throw new Error(`${e.message}; it is at ${JSON.stringify(await focused(hook))}`); });
}

// The page's round of Tab, from its first field, is `names` within the page, in reading order.
async function checkRound(hook, names, page) {
  const round = await tabRound(hook);
  const within = round.names.filter((n) => names.includes(n));
  assert.deepEqual(within, names, `${page}: ${JSON.stringify(round.names)}`);
  // The page's own stops read in order; the frame's (side bar, top bar) come around them.
  assert.ok(round.breaks.length <= 2, `${page}: ${round.breaks.join(', ')}`);
}

// From the welcome page to the signed-in home, by Tab and Enter.
async function signInAsAlice(hook) {
  await hook.waitForRoute('/welcome');
  await tabTo(hook, 'Login');
  await hook.press('Enter');
  await opensOn(hook, 'Username or Email');
  await hook.type('username_edit', 'alice');
  await hook.type('password_edit', 'tervalin-demo');
  await hook.press('Enter');
  await hook.waitForRoute('/home-user');
}

describe('the keyboard alone', { skip }, () => {
  it('walks the signed-out forms and signs in by Tab and Enter', async () => {
    const session = await startSession({ backendArgs: ['--seed'] });
    try {
      const { hook } = await session.launch();
      await hook.waitForRoute('/welcome');

      await tabTo(hook, 'Register');
      await hook.press('Enter');
      await hook.waitForRoute('/register');
      await opensOn(hook, 'Name');
      await checkRound(hook, ['Name', 'Username', 'Email', 'Password', 'Show password', 'Next'], 'sign-up');
      await hook.press('Escape');
      await hook.waitForRoute('/welcome');

      await tabTo(hook, 'Login');
      await hook.press('Enter');
      await hook.waitForRoute('/login');
      await opensOn(hook, 'Username or Email');
      await checkRound(hook, ['Username or Email', 'Password', 'Show password', 'Login', 'Forgot password?',
        'Register here'], 'sign-in');

      await tabTo(hook, 'Forgot password?');
      await hook.press('Enter');
      await hook.waitForRoute('/recover-password');
      await opensOn(hook, 'Email');
      await checkRound(hook, ['Email', 'Recover password'], 'recovery');
      await hook.press('Escape');
      await hook.waitForRoute('/login');

      await tabTo(hook, 'Username or Email');
      await hook.type('username_edit', 'alice');
      await hook.press('Tab');
      assert.equal((await focused(hook)).accessibleName, 'Password');
      await hook.type('password_edit', 'tervalin-demo');
      await hook.press('Enter');
      await hook.waitForRoute('/home-user');
    } finally {
      await session.stop();
    }
  });

  it('creates a match through the wizard and the form by Tab and Enter', async () => {
    const session = await startSession({ backendArgs: ['--seed'] });
    try {
      const { hook } = await session.launch();
      await signInAsAlice(hook);

      await tabTo(hook, 'Create Match!');
      await hook.press('Enter');
      await hook.waitForRoute('/new');
      // The wizard opens on its first platform; the search has the keyboard once one is chosen.
      const chip = await waitFor('a platform to have the keyboard', async () => {
        const now = await focused(hook);
        return /Chip/.test(now.type) ? now : null;
      }, 10000);
      assert.ok(chip.accessibleName);
      await tabTo(hook, 'PC', 10);
      await hook.press('Enter');
      await opensOn(hook, 'Search game');
      // The first recommended game, by the keyboard: the grid, then Enter on its current card.
      await waitFor('the recommendations', () => hook.waitForLabel('Recommendations for you'));
      await waitFor('a game in the grid', async () => {
        await hook.press('Tab');
        const now = await focused(hook);
        return now.role === 0x22 /* a list item */ ? now : null;
      }, 20000);
      await hook.press('Enter');

      // The form opens on its title, and Tab reaches the LAN switch and the create button.
      await opensOn(hook, 'Match name (optional)');
      await checkRound(hook, ['Match name (optional)', 'Date (optional)', 'Duration: 30 minutes',
        'Description (optional)', 'Invite partners to your match (optional)', 'Virtual LAN',
        'Create Match! \u{1F680}'], 'new-match form');
      await tabTo(hook, 'Match name (optional)');
      await hook.type('new_match_title_edit', 'Keyboard night');
      await tabTo(hook, 'Create Match! \u{1F680}');
      await hook.press('Enter');
      await hook.waitForRoute('/matches');
      await hook.waitForLabel('Created Match!');
    } finally {
      await session.stop();
    }
  });

  it('walks the profile and the bug report by Tab', async () => {
    const session = await startSession({ backendArgs: ['--seed'] });
    try {
      const { hook } = await session.launch();
      await signInAsAlice(hook);

      await tabTo(hook, 'Settings');
      await hook.press('Enter');
      await hook.waitForRoute('/settings');
      await tabTo(hook, 'You');
      await hook.press('Enter');
      await hook.waitForRoute('/settings/edit-profile');
      await opensOn(hook, 'Name');
      await checkRound(hook, ['Name', 'Username', 'Email'], 'profile');
      await hook.press('Escape');
      await hook.waitForRoute('/settings');

      await tabTo(hook, 'Your platforms');
      await hook.press('Enter');
      await hook.waitForRoute('/settings/platforms');
      await checkRound(hook, ['PS5', 'PC', 'Switch', 'Update'], 'platforms');
      await hook.press('Escape');
      await hook.waitForRoute('/settings');

      await tabTo(hook, 'Send feedback');
      await hook.press('Enter');
      await opensOn(hook, 'Select report type');
      await checkRound(hook, ['Select report type', 'Description', 'Select file', 'Submit report'], 'bug report');
    } finally {
      await session.stop();
    }
  });
});
