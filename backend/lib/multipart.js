'use strict';

const express = require('express');
const { fail } = require('./http');

// multipart/form-data bodies (avatar upload, reports): req.fields holds the text parts,
// req.files the file parts ({filename, type, data}).
const MAX_BYTES = 8 * 1024 * 1024;

function parse(buffer, boundary) {
  const fields = {};
  const files = {};
  const delimiter = Buffer.from(`--${boundary}`);
  let at = buffer.indexOf(delimiter);
  if (at < 0) throw fail(400, 'INVALID_BODY');
  for (;;) {
    at += delimiter.length;
    if (buffer.slice(at, at + 2).toString() === '--') break;
    const headerEnd = buffer.indexOf('\r\n\r\n', at);
    const next = buffer.indexOf(delimiter, at);
    if (headerEnd < 0 || next < 0 || headerEnd > next) throw fail(400, 'INVALID_BODY');
    const headers = buffer.slice(at, headerEnd).toString('utf8');
    const data = buffer.slice(headerEnd + 4, next - 2); // the part ends with CRLF before the delimiter
    const name = /name="([^"]*)"/i.exec(headers);
    if (!name) throw fail(400, 'INVALID_BODY');
    const filename = /filename="([^"]*)"/i.exec(headers);
    if (filename) {
      const type = /content-type:\s*([^\r\n]+)/i.exec(headers);
      files[name[1]] = { filename: filename[1], type: type ? type[1].trim() : 'application/octet-stream', data };
    } else {
      fields[name[1]] = data.toString('utf8');
    }
    at = next;
  }
  return { fields, files };
}

const raw = express.raw({ type: 'multipart/form-data', limit: MAX_BYTES });

function multipart(req, res, next) {
  raw(req, res, (err) => {
    if (err) {
      next(err);
      return;
    }
    const boundary = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(req.get('content-type') || '');
    if (!boundary || !Buffer.isBuffer(req.body)) {
      next(fail(400, 'INVALID_BODY'));
      return;
    }
    try {
      Object.assign(req, parse(req.body, boundary[1] || boundary[2]));
      next();
    } catch (e) {
      next(e);
    }
  });
}

module.exports = { multipart, parse };
