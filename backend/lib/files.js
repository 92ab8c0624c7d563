'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const express = require('express');
const { fail } = require('./http');

const IMAGE_TYPES = { '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.gif': 'image/gif',
  '.webp': 'image/webp' };

// Uploads come from users and are served from the backend's own origin: pictures as the
// picture types they claim and nothing else (no sniffing), anything else only as a download.
function uploadsHandler(dir) {
  return express.static(dir, {
    index: false,
    dotfiles: 'deny',
    fallthrough: true,
    setHeaders: (res, file) => {
      res.setHeader('X-Content-Type-Options', 'nosniff');
      const type = IMAGE_TYPES[path.extname(file).toLowerCase()];
      if (type) {
        res.setHeader('Content-Type', type);
      } else {
        res.setHeader('Content-Type', 'application/octet-stream');
        res.setHeader('Content-Disposition', 'attachment');
      }
    },
  });
}

// Uploaded files, under names of our own so that no client name reaches the file system.
class Uploads {
  constructor(dir) {
    this.dir = dir;
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  }

  save(file) {
    const ext = (path.extname(file.filename).toLowerCase().match(/^\.[a-z0-9]{1,5}$/) || [''])[0];
    const name = crypto.randomBytes(12).toString('hex') + ext;
    fs.writeFileSync(path.join(this.dir, name), file.data);
    return name;
  }

  // Only names this class made are removed.
  remove(name) {
    if (!UPLOAD_NAME.test(name)) return;
    fs.rmSync(path.join(this.dir, name), { force: true });
  }
}

const UPLOAD_NAME = /^[0-9a-f]{24}(\.[a-z0-9]{1,5})?$/;

// What one user may keep uploaded at once (each upload is at most 8 MB); a new avatar frees
// the one it replaces, so only reports' pictures add up.
const UPLOAD_QUOTA_BYTES = 64 * 1024 * 1024;

// Saves a user's upload within the quota and gives its URL; over the quota, 413 UPLOAD_QUOTA.
function saveUpload(ctx, userId, file) {
  const { store } = ctx;
  if (store.uploadedBytes(userId) + file.data.length > UPLOAD_QUOTA_BYTES) {
    ctx.log(`backend: an upload of ${userId} was refused: over the quota of ${UPLOAD_QUOTA_BYTES} bytes`);
    throw fail(413, 'UPLOAD_QUOTA');
  }
  const name = ctx.uploads.save(file);
  store.recordUpload(name, userId, file.data.length);
  return `${store.publicUrl}/uploads/${name}`;
}

// Frees an upload of the user's that a URL names (one of another user's, or none, stays).
function dropUpload(ctx, userId, url) {
  const at = typeof url === 'string' ? url.lastIndexOf('/uploads/') : -1;
  if (at < 0) return;
  const name = url.slice(at + '/uploads/'.length);
  if (ctx.store.dropUpload(name, userId)) ctx.uploads.remove(name);
}

// The mail the backend would send: written to its console and appended to the outbox file
// as one JSON line per mail.
class Outbox {
  constructor(file, log) {
    this.file = file;
    this.log = log;
    this.sent = [];
  }

  send(mail) {
    const entry = { at: new Date().toISOString(), ...mail };
    this.sent.push(entry);
    this.log(`backend: mail to ${mail.to}: ${mail.subject}: ${mail.link}`);
    if (this.file) {
      fs.mkdirSync(path.dirname(this.file), { recursive: true, mode: 0o700 });
      fs.appendFileSync(this.file, `${JSON.stringify(entry)}\n`, { mode: 0o600 });
    }
  }
}

module.exports = { Uploads, Outbox, uploadsHandler, saveUpload, dropUpload, UPLOAD_QUOTA_BYTES };
