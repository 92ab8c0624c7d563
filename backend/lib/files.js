'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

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

module.exports = { Uploads, Outbox };
