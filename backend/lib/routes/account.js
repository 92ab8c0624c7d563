'use strict';

const express = require('express');
const { checkPassword, hashPassword } = require('../db');
const { fail, text, nonEmpty, list, body, expect, authenticate } = require('../http');
const { multipart } = require('../multipart');
const { saveUpload, dropUpload } = require('../files');
const { LIMITS, fits, ENUMS, named } = require('../limits');
const { PLATFORM_IDS } = require('../rawg');

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

// Sign-in, sign-up, password recovery, the user's profile and other users' public profiles.
function accountRouter(ctx) {
  const { store } = ctx;
  const router = express.Router();
  const auth = authenticate(ctx);

  const signedIn = (row) => ({ token: store.issueToken(row.id), user: store.userProfile(row) });

  const name = (value) => nonEmpty(value) && fits(value.trim(), LIMITS.name);
  const username = (value, max) => nonEmpty(value) && fits(value.trim(), max);
  const email = (value) => text(value) && fits(value.trim(), LIMITS.email) && EMAIL.test(value);
  const newPassword = (value) => text(value) && value.length >= 6 && fits(value, LIMITS.password);
  // A player's platforms by the ids the platform list knows.
  const platforms = (value) => list(value, (id) => PLATFORM_IDS.includes(id));

  const checkProfileFields = (b) => {
    expect(b.name === undefined || name(b.name), b.username === undefined || username(b.username, LIMITS.usernameProfile),
      b.email === undefined || email(b.email));
  };

  router.post('/auth/sign-in', (req, res) => {
    const b = body(req);
    expect(nonEmpty(b.username) && fits(b.username.trim(), LIMITS.email), text(b.password) && fits(b.password, LIMITS.password));
    const row = store.userByLogin(b.username.trim());
    // One account whether it is named by its user name or its e-mail.
    const account = row ? `user:${row.id}` : `name:${b.username.trim().toLowerCase()}`;
    const address = req.socket.remoteAddress || '';
    const wait = ctx.signIns.retryAfter(account, address);
    if (wait > 0) {
      res.set('Retry-After', String(wait));
      throw fail(429, 'TOO_MANY_ATTEMPTS');
    }
    if (!row || !checkPassword(b.password, row.password)) {
      ctx.signIns.failed(account, address);
      throw fail(401, 'INVALID_CREDENTIALS');
    }
    ctx.signIns.succeeded(account);
    res.json(signedIn(row));
  });

  router.post('/auth/sign-up', (req, res) => {
    const b = body(req);
    expect(name(b.name), username(b.username, LIMITS.username), email(b.email), newPassword(b.password),
      platforms(b.platforms));
    const taken = store.taken(b.username.trim(), b.email.trim());
    if (taken) throw fail(409, taken);
    const row = store.createUser({ name: b.name.trim(), username: b.username.trim(), email: b.email.trim(),
      password: b.password, platforms: b.platforms });
    res.status(201).json(signedIn(row));
  });

  router.get('/user/user-exists/:username/:email', (req, res) => {
    const taken = store.taken(req.params.username, req.params.email);
    if (taken) throw fail(409, taken);
    res.json({});
  });

  // The backend cannot mail: the link goes to the console and the outbox file. Whether an
  // account has that address is the mailbox's to learn: the answer is the same either way.
  router.post('/auth/recover-password-email', (req, res) => {
    const b = body(req);
    expect(text(b.email) && fits(b.email.trim(), LIMITS.email));
    const row = store.userByLogin(b.email.trim());
    if (row && row.email.toLowerCase() === b.email.trim().toLowerCase()) {
      const token = store.issueToken(row.id, 'reset');
      ctx.outbox.send({ to: row.email, subject: 'Reset your Tervalin password',
        link: `tervalin://auth/recover-password-token/${token}` });
    }
    res.json({ ok: true, message: 'EMAIL_SENDED' });
  });

  // Takes the reset link's token; the link works once.
  router.patch('/auth/update-password', authenticate(ctx, { allowReset: true }), (req, res) => {
    const b = body(req);
    expect(newPassword(b.password));
    if (req.tokenKind !== 'reset') throw fail(401, 'MISSING_TOKEN');
    const row = store.updateUser(req.userId, { password: hashPassword(b.password) });
    // Whoever held the old password holds no session any more, nor another reset link.
    store.dropTokensOf(req.userId);
    ctx.disconnectUser(req.userId);
    res.json(signedIn(row));
  });

  // A reset link's token may read whose link it is.
  router.get('/user/info', authenticate(ctx, { allowReset: true }), (req, res) => {
    const row = store.userRow(req.userId);
    if (!row) throw fail(404, 'USER_NOT_FOUND');
    res.json(store.userProfile(row));
  });

  router.get('/user/info/:id', auth, (req, res) => {
    const row = store.userRow(req.params.id);
    if (!row) throw fail(404, 'USER_NOT_FOUND');
    res.json(store.publicUser(row, req.userId));
  });

  router.post('/user/info/multiple', auth, (req, res) => {
    const b = body(req);
    expect(list(b.ids, text));
    res.json(b.ids.map((id) => store.userRow(id)).filter(Boolean).map((row) => store.publicUser(row, req.userId)));
  });

  router.get('/user/search/:text', auth, (req, res) => {
    res.json(store.searchUsers(req.params.text, req.userId).map((row) => store.publicUser(row, req.userId)));
  });

  // Users who may be invited: everyone but those who take no invitations, partners-only users
  // only by their partners.
  router.get('/user/search-to-invite/:text', auth, (req, res) => {
    const rows = store.searchUsers(req.params.text, req.userId).filter((row) => store.takesInvitationFrom(row.id, req.userId));
    res.json(rows.map((row) => ({ _id: row.id, name: row.name, thumb: row.thumb, username: row.username })));
  });

  router.post('/user/update-img', auth, multipart, (req, res) => {
    const file = req.files.image;
    if (!file) throw fail(400, 'IMAGE_DATA');
    if (!/\.(png|jpe?g|webp|gif)$/i.test(file.filename)) throw fail(400, 'NOT_VALID_EXTENSION');
    const previous = store.userRow(req.userId);
    const url = saveUpload(ctx, req.userId, file);
    store.updateUser(req.userId, { image: url, thumb: url });
    if (previous) for (const old of new Set([previous.image, previous.thumb])) dropUpload(ctx, req.userId, old);
    res.json({ thumb: url, image: url });
  });

  // A profile form ({"name", "username", "email", "availability"}) or the platform list.
  router.put('/user/update', auth, (req, res) => {
    const b = body(req);
    checkProfileFields(b);
    expect(b.availability === undefined || named(ENUMS.availability, b.availability),
      b.platforms === undefined || platforms(b.platforms));
    const fields = {};
    for (const key of ['name', 'username', 'email']) if (b[key] !== undefined) fields[key] = b[key].trim();
    if (b.availability !== undefined) fields.availability = b.availability;
    if (b.platforms !== undefined) fields.platforms = b.platforms;
    expect(Object.keys(fields).length > 0);
    const taken = store.taken(fields.username, fields.email, req.userId);
    if (taken) throw fail(409, taken);
    const row = store.updateUser(req.userId, fields);
    if (fields.availability !== undefined) ctx.emitTo(req.userId, 'user:update_availability', fields.availability);
    res.json(store.userProfile(row));
  });

  router.delete('/super/user', auth, (req, res) => {
    const b = body(req);
    expect(text(b.password));
    const row = store.userRow(req.userId);
    if (!row || !checkPassword(b.password, row.password)) {
      res.status(403).json({ ok: false, error: true, message: 'WRONG_PASSWORD' });
      return;
    }
    store.deleteUser(req.userId);
    ctx.disconnectUser(req.userId);
    ctx.media.recheckRights();
    res.json({ ok: true, message: 'ACCOUNT_DELETED' });
  });

  return router;
}

module.exports = { accountRouter };
