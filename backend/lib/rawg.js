'use strict';

const express = require('express');
const fs = require('fs');
const path = require('path');
const { newId } = require('./db');

// A stand-in for the public game database's search API and its media host, on a small
// committed set of games (data/games.json) with covers made by tools/make-covers.js.
// The client reaches it with the API and media hosts both set to <backend>/rawg.
const PLATFORM_IDS = [4, 21, 15, 16, 18, 187, 19, 17, 9, 8, 11, 10, 7, 80, 14, 1, 186];

const DATA = path.join(__dirname, '..', 'data');
const GAMES = JSON.parse(fs.readFileSync(path.join(DATA, 'games.json'), 'utf8'));

const slug = (name) => name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
const coverPath = (game) => `/rawg/media/games/${game.id}/${slug(game.name)}.png`;

function attachRawg(ctx) {
  const { db } = ctx;
  const insert = db.prepare(`INSERT OR IGNORE INTO games (id, game_id, name, slug, background, screenshots, description,
      platforms, tags) VALUES (?, ?, ?, ?, ?, '[]', ?, ?, ?)`);
  // The backend's own catalogue holds every game of the set, so a match can name any of them.
  db.transaction(() => {
    for (const game of GAMES) {
      insert.run(newId(), game.id, game.name, slug(game.name), coverPath(game), `${game.name}, playable online with friends.`,
        JSON.stringify(game.platforms.filter((p) => PLATFORM_IDS.includes(p))), JSON.stringify(game.tags));
    }
  })();
  return {
    ensureGame: (rawgId) => ctx.store.gameByRawgId(rawgId) || null,
  };
}

function rawgRouter(ctx) {
  const router = express.Router();

  router.get('/rawg/api/games', (req, res) => {
    const size = Math.min(40, Math.max(1, Number.parseInt(req.query.page_size, 10) || 20));
    const search = typeof req.query.search === 'string' ? req.query.search.trim().toLowerCase() : '';
    const platforms = typeof req.query.platforms === 'string'
      ? req.query.platforms.split(',').map(Number).filter(Number.isInteger) : [];
    const tags = typeof req.query.tags === 'string' ? req.query.tags.split(',') : [];
    const found = GAMES.filter((g) => (!search || g.name.toLowerCase().includes(search))
      && (platforms.length === 0 || g.platforms.some((p) => platforms.includes(p)))
      && tags.every((t) => g.tags.includes(t)));
    const base = ctx.store.publicUrl;
    res.json({
      count: found.length,
      next: '',
      previous: null,
      results: found.slice(0, size).map((g) => ({ name: g.name, id: g.id, background_image: base + coverPath(g) })),
      seo_title: 'Games',
      seo_description: '',
      seo_keywords: '',
      seo_h1: 'Games',
      noindex: false,
      nofollow: false,
      description: '',
      nofollow_collections: [],
    });
  });

  // The covers, at full size and as the 600 x 400 crop the client asks for.
  const cover = (req, res) => {
    const game = GAMES.find((g) => String(g.id) === req.params.id && `${slug(g.name)}.png` === req.params.file);
    if (!game) {
      res.status(404).json({ error: true, message: 'NOT_FOUND' });
      return;
    }
    res.type('png').sendFile(path.join(DATA, 'covers', req.params.file));
  };
  router.get('/rawg/media/games/:id/:file', cover);
  router.get('/rawg/media/crop/600/400/games/:id/:file', cover);
  return router;
}

module.exports = { attachRawg, rawgRouter, PLATFORM_IDS, GAMES };
