'use strict';

const crypto = require('crypto');

// Failures travel as {"error": true, "message": CODE}; the client turns the code into a text.
class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

const fail = (status, message) => new HttpError(status, message);

const text = (value) => typeof value === 'string';
const nonEmpty = (value) => text(value) && value.trim().length > 0;
const integer = (value) => Number.isInteger(value);
const bool = (value) => typeof value === 'boolean';
const list = (value, each) => Array.isArray(value) && value.every(each);

function body(req) {
  const value = req.body;
  if (value === null || typeof value !== 'object' || Array.isArray(value)) throw fail(400, 'INVALID_BODY');
  return value;
}

// Throws 400 INVALID_BODY unless every check holds.
function expect(...checks) {
  if (!checks.every(Boolean)) throw fail(400, 'INVALID_BODY');
}

const sha256 = (value) => crypto.createHash('sha256').update(value).digest('hex');

function bearer(req) {
  const header = req.get('authorization') || '';
  return header.startsWith('Bearer ') ? header.slice(7).trim() : null;
}

// The caller of a route that needs one: a session token (or, with `allowReset`, a reset
// link's token). Sets req.userId and req.tokenKind.
function authenticate(ctx, { allowReset = false } = {}) {
  return (req, res, next) => {
    const token = bearer(req);
    const found = token ? ctx.resolveToken(token, { allowReset }) : null;
    if (!found) {
      next(fail(401, 'MISSING_TOKEN'));
      return;
    }
    req.userId = found.userId;
    req.tokenKind = found.kind;
    req.token = token;
    next();
  };
}

function errorHandler(log) {
  // Express needs all four arguments to see an error handler.
  // eslint-disable-next-line no-unused-vars
  return (err, req, res, next) => {
    if (err instanceof HttpError) {
      res.status(err.status).json({ error: true, message: err.message });
      return;
    }
    if (err && err.type === 'entity.parse.failed') {
      res.status(400).json({ error: true, message: 'INVALID_JSON' });
      return;
    }
    if (err && err.type === 'entity.too.large') {
      const upload = (req.get('content-type') || '').startsWith('multipart/');
      res.status(413).json({ error: true, message: upload ? 'IMAGE_TOO_LARGE' : 'PAYLOAD_TOO_LARGE' });
      return;
    }
    if (err && Number.isInteger(err.status) && err.status >= 400 && err.status < 500) {
      res.status(err.status).json({ error: true, message: 'INVALID_BODY' });
      return;
    }
    log(`backend: ${req.method} ${req.path} failed: ${err && err.stack ? err.stack : err}`);
    res.status(500).json({ error: true, message: 'SERVER_ERROR' });
  };
}

module.exports = { HttpError, fail, text, nonEmpty, integer, bool, list, body, expect, sha256, bearer,
  authenticate, errorHandler };
