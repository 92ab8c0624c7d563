'use strict';

const crypto = require('crypto');
const express = require('express');
const { json } = require('../store');
const { fail, text, integer, bool, list, body, expect, authenticate } = require('../http');
const { PLATFORM_IDS } = require('../rawg');
const { LIMITS, fits, dateFromText, dateFromMs, matchDuration } = require('../limits');

const PAGE = 20;
const GAMES_PAGE = 9;

const isoDate = (value) => text(value) && !Number.isNaN(Date.parse(value));

function sinceOf(req) {
  if (!isoDate(req.query.date)) throw fail(400, 'INVALID_DATE');
  return Date.parse(req.query.date);
}

// Matches: creating, reading, listing, editing, joining, cancelling, blocking players, the games
// a player has matches for, and the catch-up of changed matches.
function matchRouter(ctx) {
  const { store, db } = ctx;
  const router = express.Router();
  const auth = authenticate(ctx);

  const found = (id) => {
    const row = store.matchRow(id);
    if (!row) throw fail(404, 'NO_MATCH_FOUND');
    return row;
  };
  const owned = (req, id) => {
    const row = found(id);
    if (row.user !== req.userId) throw fail(403, 'NOT_MATCH_OWNER');
    return row;
  };
  const tellMembers = (row, event, payload) => {
    for (const member of store.matchMembers(row)) ctx.emitTo(member, event, payload);
  };

  // The games of matches on a platform, with how many matches each has.
  const gamesWithCounts = (platform, offset, limit) => db.prepare(`SELECT g.id _id, COUNT(m.id) count, g.name,
      g.background, g.slug FROM games g JOIN matches m ON m.game = g.id AND m.platform = ?
      GROUP BY g.id ORDER BY count DESC, g.name LIMIT ? OFFSET ?`).all(platform, limit, offset)
    .map((game) => ({ ...game, background: store.mediaUrl(game.background) }));

  router.get('/match/latest-games/:platform', auth, (req, res) => {
    const platform = Number(req.params.platform);
    if (!PLATFORM_IDS.includes(platform)) throw fail(404, 'NO_GAME_FOUND');
    const rows = db.prepare(`SELECT g.id _id, g.name, g.background, g.slug, g.game_id gameId, MAX(m.created_at) latest
      FROM games g LEFT JOIN matches m ON m.game = g.id AND m.platform = ?
      WHERE EXISTS (SELECT 1 FROM json_each(g.platforms) WHERE value = ?)
      GROUP BY g.id ORDER BY latest IS NULL, latest DESC, g.name LIMIT 10`).all(platform, platform);
    res.json(rows.map(({ latest, ...game }) => ({ ...game, background: store.mediaUrl(game.background) })));
  });

  router.get('/match/info/:id', (req, res) => res.json(store.match(found(req.params.id))));

  router.get('/match/sync-from', auth, (req, res) => {
    const since = sinceOf(req);
    const rows = db.prepare(`SELECT * FROM matches WHERE (user = ? OR EXISTS (SELECT 1 FROM json_each(joined) WHERE value = ?)
        OR EXISTS (SELECT 1 FROM json_each(inviteds) WHERE value = ?)) ORDER BY updated_at`)
      .all(req.userId, req.userId, req.userId).filter((row) => Date.parse(row.updated_at) >= since);
    const scripted = ctx.chat ? ctx.chat.matches.filter((m) => m.changedAt >= since).map((m) => m.match) : [];
    res.json([...rows.map((row) => store.match(row)), ...scripted]);
  });

  router.post('/match/create', auth, (req, res) => {
    const b = body(req);
    // An empty title is a match too: the form sends one when the player leaves it blank.
    expect(text(b.title) && fits(b.title.trim(), LIMITS.matchTitle), fits(b.description, LIMITS.matchDescription),
      list(b.inviteds, text), integer(b.game), integer(b.platform), matchDuration(b.duration), bool(b.lanEnabled));
    const date = dateFromText(b.date);
    if (!date) throw fail(400, 'INVALID_DATE');
    if (!PLATFORM_IDS.includes(b.platform)) throw fail(400, 'INVALID_BODY');
    const game = ctx.rawg.ensureGame(b.game);
    if (!game) throw fail(404, 'NO_GAME_FOUND');
    // Only those who take invitations from the owner are invited: a user who takes none is
    // never invited, one who takes them from partners only by a partner.
    const inviteds = [...new Set(b.inviteds)].filter((id) => id !== req.userId && store.takesInvitationFrom(id, req.userId));
    const row = store.createMatch({ game: game.id, platform: b.platform, date: date.toISOString(),
      user: req.userId, inviteds, title: b.title.trim(), description: b.description, duration: b.duration,
      private: b.private === true, lanEnabled: b.lanEnabled });
    const owner = store.userRow(req.userId);
    for (const invited of inviteds) {
      // The client opens an invitation's path as a match id and shows its thumb as the game's picture.
      const notification = store.createNotification({ user: invited, type: 2, title: row.title,
        thumb: store.mediaUrl(game.background), sender: owner.id, path: row.id });
      ctx.emitTo(invited, 'notification:standart_notification', store.notification(notification));
      ctx.emitTo(invited, 'match:invitation', { name: row.title, url: `/match/${row.id}`, match: row.id,
        user: owner.id, img: store.mediaUrl(game.background) });
    }
    res.status(201).json(store.match(row));
  });

  // Neither a voice nor a LAN server runs beside this backend; the keys only let the client go on.
  router.get('/match/netbird-key/:id', auth, (req, res) => {
    const row = found(req.params.id);
    if (!store.matchMembers(row).includes(req.userId)) throw fail(403, 'NOT_A_PLAYER');
    // The LAN is for the time the match is played.
    if (row.status !== 1) throw fail(409, 'MATCH_NOT_RUNNING');
    res.json({ setupKey: crypto.createHash('sha256').update(`lan:${row.id}:${ctx.secret}`).digest('hex').slice(0, 36) });
  });

  // A token of the live-room media server for the match's room, in the player's own name.
  router.post('/match/join-live-room', auth, async (req, res) => {
    const b = body(req);
    expect(text(b.match), bool(b.audio), bool(b.video));
    const row = found(b.match);
    if (!store.matchMembers(row).includes(req.userId)) throw fail(403, 'NOT_A_PLAYER');
    // The room is open while the match is played, as the LAN is.
    if (row.status !== 1) throw fail(409, 'MATCH_NOT_RUNNING');
    const user = store.userRow(req.userId);
    const token = await ctx.media.token({ identity: req.userId, name: (user && user.username) || '', room: row.id });
    res.json({ token });
  });

  router.get('/match/by-platform-and-game/:platform/:game', (req, res) => {
    const skip = Math.max(0, Number.parseInt(req.query.skip, 10) || 0);
    const rows = db.prepare(`SELECT * FROM matches WHERE platform = ? AND game = ? AND private = 0 AND status IN (0, 1)
      ORDER BY date LIMIT ? OFFSET ?`).all(Number(req.params.platform), req.params.game, PAGE, skip);
    res.json(rows.map((row) => store.match(row)));
  });

  router.get('/match/player-matches', auth, (req, res) => {
    const { type = 'all', limit = '10', cursor } = req.query;
    if (!['all', 'created', 'joined'].includes(type)) throw fail(400, 'INVALID_BODY');
    const size = Math.min(50, Math.max(1, Number.parseInt(limit, 10) || 10));
    const mine = {
      all: (row) => row.user === req.userId || json(row.joined, []).includes(req.userId),
      created: (row) => row.user === req.userId,
      // The owner is in the joined list too, and the client's store counts it there.
      joined: (row) => json(row.joined, []).includes(req.userId),
    }[type];
    const rows = db.prepare('SELECT * FROM matches ORDER BY date DESC, id').all().filter(mine);
    const start = cursor ? rows.findIndex((row) => row.id === cursor) + 1 : 0;
    res.json(rows.slice(start, start + size).map((row) => store.match(row)));
  });

  // "skip" is the page number: page 0 is what player-games-platforms already shows.
  router.get('/match/platform', auth, (req, res) => {
    const platform = Number.parseInt(req.query.platform, 10);
    const page = Number.parseInt(req.query.skip, 10);
    const limit = Math.min(50, Math.max(1, Number.parseInt(req.query.limit, 10) || GAMES_PAGE));
    if (!Number.isInteger(platform) || !Number.isInteger(page) || page < 0) throw fail(400, 'INVALID_BODY');
    res.json(gamesWithCounts(platform, page * limit, limit));
  });

  router.get('/match/player-games-platforms', auth, (req, res) => {
    const user = store.userRow(req.userId);
    const platforms = user ? json(user.platforms, []) : [];
    res.json(platforms.map((platform) => ({ platform, games: gamesWithCounts(platform, 0, GAMES_PAGE) })));
  });

  router.delete('/match/cancell/:id', auth, (req, res) => {
    const row = store.updateMatch(owned(req, req.params.id).id, { status: 3 });
    ctx.media.recheckRights();
    tellMembers(row, 'match:cancelled', row.id);
    res.json(store.match(row));
  });

  router.patch('/match/update/:id', auth, (req, res) => {
    const b = body(req);
    // An empty title is a match too: the form sends one when the player leaves it blank.
    expect(text(b.title) && fits(b.title.trim(), LIMITS.matchTitle), fits(b.description, LIMITS.matchDescription),
      integer(b.date));
    const { id } = owned(req, req.params.id);
    // The edit sends the date as milliseconds since the epoch.
    const date = dateFromMs(b.date);
    if (!date) throw fail(400, 'INVALID_DATE');
    const row = store.updateMatch(id, { title: b.title.trim(), description: b.description, date: date.toISOString() });
    tellMembers(row, 'match:updated', store.match(row));
    res.json(store.match(row));
  });

  router.patch('/match/join/:id', auth, (req, res) => {
    const row = found(req.params.id);
    if (json(row.blocked_users, []).includes(req.userId)) throw fail(403, 'BLOCKED_FROM_MATCH');
    if (row.status > 1) throw fail(409, 'MATCH_CLOSED');
    if (row.private === 1 && row.user !== req.userId && !json(row.inviteds, []).includes(req.userId)) {
      throw fail(403, 'NOT_INVITED');
    }
    const joined = json(row.joined, []);
    if (joined.includes(req.userId)) {
      res.json(store.match(row));
      return;
    }
    const updated = store.updateMatch(row.id, { joined: [...joined, req.userId] });
    tellMembers(updated, 'match:new_player_to_match', { match: row.id, user: req.userId });
    res.json(store.match(updated));
  });

  const blocking = (block) => (req, res) => {
    const b = body(req);
    expect(text(b.matchId), text(b.userId));
    const row = owned(req, b.matchId);
    if (b.userId === row.user) throw fail(400, 'INVALID_BODY');
    const blocked = new Set(json(row.blocked_users, []));
    let joined = json(row.joined, []);
    if (block) {
      blocked.add(b.userId);
      joined = joined.filter((id) => id !== b.userId);
    } else {
      blocked.delete(b.userId);
    }
    const updated = store.updateMatch(row.id, { blocked_users: [...blocked], joined });
    if (block) ctx.media.recheckRights();
    if (block) ctx.emitTo(b.userId, 'match:player_removed', row.id);
    tellMembers(updated, 'match:updated', store.match(updated));
    res.json(store.match(updated));
  };
  router.patch('/match/block', auth, blocking(true));
  router.patch('/match/unblock', auth, blocking(false));

  return router;
}

module.exports = { matchRouter };
