'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

// How the run command knows that the backend on a port is the user's own before it hands that
// port the user's password: the backend and the run command share a key that only this user can
// read, and the backend answers a fresh nonce with an HMAC of it and of the port the question
// came in on (so a process on another port cannot pass our backend's answer on as its own).

function proofDir(env = process.env) {
  if (env.XDG_RUNTIME_DIR) return path.join(env.XDG_RUNTIME_DIR, 'tervalin-backend');
  const base = env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share');
  return path.join(base, 'tervalin-backend');
}

const mine = (stat) => stat.uid === process.getuid();

// The key, made on first use in a folder only this user can enter; null (with the reason
// logged) when the folder or the file is not ours alone.
function proofKey({ create = false, env = process.env, log = () => {} } = {}) {
  const dir = proofDir(env);
  const file = path.join(dir, 'proof-key');
  try {
    if (create) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    const folder = fs.lstatSync(dir);
    if (!folder.isDirectory() || !mine(folder) || (folder.mode & 0o077) !== 0) {
      log(`backend: ${dir} is not a folder of this user alone (0700): no proof of who we are`);
      return null;
    }
    if (create && !fs.existsSync(file)) {
      try {
        fs.writeFileSync(file, crypto.randomBytes(32).toString('hex'), { mode: 0o600, flag: 'wx' });
      } catch (e) {
        if (e.code !== 'EEXIST') throw e; // another backend made it first
      }
    }
    const stat = fs.lstatSync(file);
    if (!stat.isFile() || !mine(stat) || (stat.mode & 0o077) !== 0) {
      log(`backend: ${file} is not a file of this user alone (0600): no proof of who we are`);
      return null;
    }
    const key = fs.readFileSync(file, 'utf8').trim();
    return /^[0-9a-f]{64}$/.test(key) ? key : null;
  } catch (e) {
    if (create || e.code !== 'ENOENT') log(`backend: no proof key: ${e.message}`);
    return null;
  }
}

const NONCE = /^[0-9a-f]{32,128}$/;
// The media server address a backend of ours names: a websocket on an address literal. It goes
// into the client's configuration, a line of its own.
const MEDIA_URL = /^ws:\/\/(\d{1,3}(\.\d{1,3}){3}|\[[0-9a-f:]+\]):\d{1,5}$/i;

function proofOf(key, nonce, port) {
  return crypto.createHmac('sha256', key).update(`tervalin-backend:${port}:${nonce}`).digest('hex');
}

// The JSON /health answers with the nonce, or an error with the socket's code.
function health(url, nonce, timeoutMs) {
  return new Promise((resolve, reject) => {
    const req = http.get(`${url}/health?nonce=${nonce}`, { timeout: timeoutMs }, (res) => {
      let data = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => {
        data += chunk;
        if (data.length > 65536) req.destroy(new Error('answer too long'));
      });
      res.on('end', () => {
        try {
          resolve(JSON.parse(data));
        } catch (e) {
          reject(e);
        }
      });
    });
    req.on('timeout', () => req.destroy(new Error('no answer')));
    req.on('error', reject);
  });
}

// {code, media}: code 0 when the backend at the URL is ours, with its media server's address
// (null when it has none); 3 when nothing answers there; 4 when something answers that cannot
// show it is ours.
async function probe(url, { env = process.env, timeoutMs = 2000 } = {}) {
  const nonce = crypto.randomBytes(32).toString('hex');
  let answer;
  try {
    answer = await health(url, nonce, timeoutMs);
  } catch (e) {
    return { code: e && e.code === 'ECONNREFUSED' ? 3 : 4, media: null };
  }
  const key = proofKey({ env });
  if (!key || !answer || typeof answer.proof !== 'string') return { code: 4, media: null };
  const expected = Buffer.from(proofOf(key, nonce, new URL(url).port));
  const given = Buffer.from(answer.proof);
  if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return { code: 4, media: null };
  return { code: 0, media: typeof answer.media === 'string' && MEDIA_URL.test(answer.media) ? answer.media : null };
}

module.exports = { proofDir, proofKey, proofOf, probe, NONCE };
