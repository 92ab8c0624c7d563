'use strict';

const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const Database = require('better-sqlite3');

// The backend's store: one SQLite file under the user's data folder, or ":memory:" for tests.
// Lists travel as JSON text columns; ids look like the 24-digit hex ids the client is used to.

const MESSAGES_TABLE = `CREATE TABLE IF NOT EXISTS messages (
  id TEXT PRIMARY KEY,
  client_id TEXT,
  conversation TEXT NOT NULL,
  creator TEXT,
  content TEXT NOT NULL,
  type INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0,
  date TEXT NOT NULL,
  date_ms INTEGER NOT NULL
);`;

const SCHEMA = `
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password TEXT NOT NULL,
  platforms TEXT NOT NULL DEFAULT '[]',
  image TEXT NOT NULL DEFAULT '',
  thumb TEXT NOT NULL DEFAULT '',
  availability INTEGER NOT NULL DEFAULT 0,
  subscription_status INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  token TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('session', 'reset')),
  expires_at INTEGER
);
CREATE TABLE IF NOT EXISTS games (
  id TEXT PRIMARY KEY,
  game_id INTEGER NOT NULL UNIQUE,
  name TEXT NOT NULL,
  slug TEXT NOT NULL,
  background TEXT,
  screenshots TEXT NOT NULL DEFAULT '[]',
  description TEXT NOT NULL DEFAULT '',
  platforms TEXT NOT NULL DEFAULT '[]',
  tags TEXT NOT NULL DEFAULT '[]'
);
CREATE TABLE IF NOT EXISTS matches (
  id TEXT PRIMARY KEY,
  game TEXT NOT NULL REFERENCES games(id),
  platform INTEGER NOT NULL,
  date TEXT NOT NULL,
  user TEXT NOT NULL,
  inviteds TEXT NOT NULL DEFAULT '[]',
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  duration INTEGER NOT NULL,
  joined TEXT NOT NULL DEFAULT '[]',
  private INTEGER NOT NULL DEFAULT 0,
  tournament TEXT,
  status INTEGER NOT NULL DEFAULT 0,
  lan_enabled INTEGER NOT NULL DEFAULT 0,
  blocked_users TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS friendships (
  id TEXT PRIMARY KEY,
  user1 TEXT NOT NULL,
  user2 TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS requests (
  id TEXT PRIMARY KEY,
  sender TEXT NOT NULL,
  receiver TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
${MESSAGES_TABLE}
CREATE INDEX IF NOT EXISTS messages_by_conversation ON messages(conversation, date_ms);
CREATE INDEX IF NOT EXISTS messages_by_date ON messages(date_ms);
-- A client id is its author's own: it names one message per author and conversation.
CREATE UNIQUE INDEX IF NOT EXISTS messages_by_client_id ON messages(conversation, IFNULL(creator, ''), client_id);
CREATE TABLE IF NOT EXISTS notifications (
  id TEXT PRIMARY KEY,
  user TEXT NOT NULL,
  type INTEGER NOT NULL,
  title TEXT NOT NULL,
  thumb TEXT,
  sender TEXT,
  path TEXT NOT NULL,
  read INTEGER NOT NULL DEFAULT 0,
  date TEXT NOT NULL
);
-- Who uploaded which file, so that each user's uploads are kept within a quota.
CREATE TABLE IF NOT EXISTS uploads (
  name TEXT PRIMARY KEY,
  user TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS uploads_by_user ON uploads(user);
CREATE TABLE IF NOT EXISTS reports (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('user', 'bug')),
  type INTEGER NOT NULL,
  user TEXT NOT NULL,
  target TEXT,
  description TEXT NOT NULL,
  media TEXT NOT NULL,
  date TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 0
);
`;

function dataDir() {
  const base = process.env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share');
  return path.join(base, 'tervalin-backend');
}

function newId() {
  return crypto.randomBytes(12).toString('hex');
}

// A message id in the form the production backend gives (24 hex digits: the seconds of its
// date, five bytes of this process, a counter), so ids made in one second sort in the order
// they were made: clients keep dates to the second and order a second's rows by id.
const processBytes = crypto.randomBytes(5).toString('hex');
let idCounter = 0;
function newOrderedId(date) {
  idCounter = (idCounter + 1) % 0x1000000;
  const seconds = Math.floor(date.getTime() / 1000) >>> 0;
  return seconds.toString(16).padStart(8, '0') + processBytes + idCounter.toString(16).padStart(6, '0');
}

// Dates handed out strictly grow, so "newer than" catch-ups never miss one.
let lastDateMs = 0;
function newDate() {
  lastDateMs = Math.max(Date.now(), lastDateMs + 1);
  return new Date(lastDateMs);
}

const SCRYPT_KEYLEN = 64;

function hashPassword(password) {
  const salt = crypto.randomBytes(16);
  const hash = crypto.scryptSync(password, salt, SCRYPT_KEYLEN);
  return `scrypt$${salt.toString('hex')}$${hash.toString('hex')}`;
}

function checkPassword(password, stored) {
  const [scheme, saltHex, hashHex] = String(stored).split('$');
  if (scheme !== 'scrypt' || !saltHex || !hashHex) return false;
  const expected = Buffer.from(hashHex, 'hex');
  const actual = crypto.scryptSync(password, Buffer.from(saltHex, 'hex'), expected.length);
  return crypto.timingSafeEqual(actual, expected);
}

function openDatabase(file) {
  const target = file || path.join(dataDir(), 'backend.sqlite');
  if (target !== ':memory:') fs.mkdirSync(path.dirname(target), { recursive: true, mode: 0o700 });
  const db = new Database(target);
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  scopeClientIds(db);
  db.exec(SCHEMA);
  db.file = target;
  cachePreparedStatements(db);
  return db;
}

// Stores made before client ids were scoped to their author and conversation hold the ids
// unique across everyone; the table is made again without that, its rows kept.
function scopeClientIds(db) {
  const table = db.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'messages'").get();
  if (!table || !/client_id\s+TEXT\s+UNIQUE/i.test(table.sql)) return;
  db.transaction(() => {
    db.exec('ALTER TABLE messages RENAME TO messages_unscoped');
    db.exec(MESSAGES_TABLE);
    db.exec(`INSERT INTO messages (id, client_id, conversation, creator, content, type, status, date, date_ms)
      SELECT id, client_id, conversation, creator, content, type, status, date, date_ms FROM messages_unscoped`);
    db.exec('DROP TABLE messages_unscoped');
  })();
}

// The routes ask for their statements by text on every call; preparing one costs more than
// running it, so each text is prepared once. Texts built from column names are few, but the
// cache is bounded all the same (the least recently used goes).
const STATEMENT_CACHE = 256;

function cachePreparedStatements(db) {
  const prepare = db.prepare.bind(db);
  const cache = new Map();
  db.prepare = (sql) => {
    let statement = cache.get(sql);
    if (statement) {
      cache.delete(sql);
    } else {
      statement = prepare(sql);
      if (cache.size >= STATEMENT_CACHE) cache.delete(cache.keys().next().value);
    }
    cache.set(sql, statement);
    return statement;
  };
}

module.exports = { openDatabase, dataDir, newId, newOrderedId, newDate, hashPassword, checkPassword };
