'use strict';

const assert = require('node:assert/strict');
const { describe, it, after } = require('node:test');
const { startBackend } = require('./helpers');
const { LONG_CHAT } = require('../lib/seed');

describe('seed', () => {
  let backend;
  after(() => backend && backend.close());

  it('holds a match chat and a user chat of the long size, pageable from the newest', async () => {
    backend = await startBackend(['--seed']);
    const { db } = backend.ctx;
    const counts = db.prepare(`SELECT conversation, type, COUNT(*) n FROM messages GROUP BY conversation
      HAVING n >= ? ORDER BY type`).all(LONG_CHAT);
    assert.deepEqual(counts.map((c) => c.type), [0, 2]);
    assert.equal(counts[0].n, LONG_CHAT + 1); // the user chat's one short message stays its newest
    assert.equal(counts[1].n, LONG_CHAT);
    const match = db.prepare('SELECT id FROM matches WHERE id = ?').get(counts[1].conversation);
    assert.ok(match, 'the long match chat belongs to a match');
  });
});
