'use strict';

const { io } = require('socket.io-client');
const { createBackend, parseArgs } = require('../server');

// A backend on a free loopback port with its data in memory, and a small HTTP client for it.
async function startBackend(args = []) {
  const backend = createBackend(parseArgs(['--db', ':memory:', ...args], {}), () => {});
  const port = await backend.listen();
  const url = `http://127.0.0.1:${port}`;
  const sockets = [];

  // Control calls name the run's token and send JSON, unless the test says otherwise (bare).
  const call = async (method, path, { token, body, raw, headers = {}, bare = false } = {}) => {
    const init = { method, headers: { ...headers } };
    if (token) init.headers.authorization = `Bearer ${token}`;
    if (path.startsWith('/_control') && !bare) {
      init.headers['x-tervalin-control'] = backend.ctx.controlToken;
      init.headers['content-type'] = 'application/json';
    }
    if (raw !== undefined) {
      init.body = raw;
    } else if (body !== undefined) {
      init.headers['content-type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    const res = await fetch(url + path, init);
    const textBody = await res.text();
    let json = null;
    try {
      json = JSON.parse(textBody);
    } catch {
      json = textBody;
    }
    return { status: res.status, body: json };
  };

  let serial = 0;
  const signUp = async (username = `player${++serial}`, platforms = [4, 7]) => {
    const res = await call('POST', '/auth/sign-up', { body: { name: `Name ${username}`, username,
      email: `${username}@example.test`, password: 'secret-1', platforms } });
    if (res.status !== 201) throw new Error(`sign-up failed: ${JSON.stringify(res.body)}`);
    return { token: res.body.token, id: res.body.user._id, username };
  };

  const connect = (token) => new Promise((resolve, reject) => {
    const socket = io(url, { transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    sockets.push(socket);
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });

  const close = async () => {
    for (const socket of sockets) socket.disconnect();
    await backend.close();
  };

  return { url, ctx: backend.ctx, call, signUp, connect, close };
}

const nextEvent = (socket, event, timeoutMs = 3000) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error(`no ${event}`)), timeoutMs);
  socket.once(event, (...args) => {
    clearTimeout(timer);
    resolve(args.length > 1 ? args : args[0]);
  });
});

function multipartBody(fields, files) {
  const boundary = 'tervalin-test-boundary';
  const parts = [];
  for (const [name, value] of Object.entries(fields)) {
    parts.push(Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`));
  }
  for (const [name, file] of Object.entries(files)) {
    parts.push(Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"; filename="${file.name}"\r\n`
      + 'Content-Type: application/octet-stream\r\n\r\n'), file.data, Buffer.from('\r\n'));
  }
  parts.push(Buffer.from(`--${boundary}--\r\n`));
  return { raw: Buffer.concat(parts), headers: { 'content-type': `multipart/form-data; boundary=${boundary}` } };
}

module.exports = { startBackend, nextEvent, multipartBody };
