'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('child_process');
const net = require('net');
const path = require('path');
const { describe, it, before, after } = require('node:test');

// One backend process as the run command starts it (REST, socket.io and the control API on one
// port, the media server on another), sent request lines and headers no client sends.
describe('malformed requests on every listening port', () => {
  let child;
  let api;
  let media;
  let control;
  let exited = null;
  before(async () => {
    child = spawn(process.execPath, [path.join(__dirname, '..', 'server.js'), '--control', '--exit-on-stdin-close'],
      { stdio: ['pipe', 'pipe', 'ignore'] });
    child.once('exit', (code, signal) => { exited = { code, signal }; });
    let out = '';
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no start-up lines: ${JSON.stringify(out)}`)), 20000);
      child.stdout.on('data', (chunk) => {
        out += chunk;
        if (out.split('\n').length > 2) {
          clearTimeout(timer);
          resolve();
        }
      });
      child.once('exit', () => reject(new Error(`the backend ended: ${out}`)));
    });
    const [port, token] = out.split('\n');
    api = Number(port);
    control = token;
    const answer = await fetch(`http://127.0.0.1:${api}/_control/media`, {
      headers: { 'x-tervalin-control': control, 'content-type': 'application/json' } });
    media = Number(new URL((await answer.json()).url).port);
  });
  after(() => child.kill());

  // Sends the bytes as they stand, then ends its side, and gives back whatever came before the
  // other side closed (or before a short wait ran out).
  const rawSend = (port, bytes) => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    let reply = '';
    const done = () => {
      socket.destroy();
      resolve(reply);
    };
    socket.setTimeout(1500, done);
    socket.on('data', (chunk) => { reply += chunk; });
    socket.on('end', done);
    socket.on('error', done);
    socket.on('connect', () => socket.end(bytes));
  });

  const stillAnswers = async () => {
    assert.equal(exited, null, `the backend ended: ${JSON.stringify(exited)}`);
    const health = await fetch(`http://127.0.0.1:${api}/health`);
    assert.equal(health.status, 200);
    const validate = await fetch(`http://127.0.0.1:${media}/rtc/validate`);
    assert.equal(validate.status, 401);
  };

  const upgrade = (target, extra = '') => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n`
    + `Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n${extra}\r\n`;
  const get = (target, headers = 'Host: 127.0.0.1\r\n') => `GET ${target} HTTP/1.1\r\n${headers}\r\n`;

  // [what, bytes]: sent to every port.
  const REQUESTS = [
    ['an absolute URL with a broken host', 'GET http://[ HTTP/1.1\r\n\r\n'],
    ['an absolute URL with a broken host and a Host header', get('http://[/rtc')],
    ['a broken absolute URL, upgrading', upgrade('http://[/rtc')],
    ['a broken absolute URL, upgrading on the socket path', upgrade('http://[/socket.io/?EIO=4&transport=websocket')],
    ['a path that is no path', get('[')],
    ['a path that is no path, upgrading', upgrade('[')],
    ['a percent sign that escapes nothing', get('/%')],
    ['an escape that is no UTF-8', get('/rtc/validate?access_token=%ff%fe')],
    ['an escaped NUL in the path', get('/user/info/%00')],
    ['a route parameter with a broken escape', get('/match/info/%E0%A4%A')],
    ['an upload path with a broken escape', get('/uploads/%')],
    ['a control call with a broken escape', get('/_control/%E0%A4%A', 'Host: 127.0.0.1\r\nContent-Type: application/json\r\n')],
    ['a Host header that is no host', get('/health', 'Host: [\r\n')],
    ['two Host headers', get('/health', 'Host: a\r\nHost: b\r\n')],
    ['a header without a colon', get('/health', 'Host: 127.0.0.1\r\nno colon here\r\n')],
    ['a header name with a space', get('/health', 'Host: 127.0.0.1\r\nBad Name: x\r\n')],
    ['a control character in a header value', get('/health', 'Host: 127.0.0.1\r\nX-A: a\u0001b\r\n')],
    ['a bearer header of 16 kB', get('/user/info', `Host: 127.0.0.1\r\nAuthorization: Bearer ${'x'.repeat(16000)}\r\n`)],
    ['a content length that is no number', 'POST /auth/sign-in HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n'],
    ['a body longer than its length says', 'POST /auth/sign-in HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n'
      + 'Content-Length: 2\r\n\r\n{"username": "a"}'],
    ['a chunked body that breaks off', 'POST /auth/sign-in HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n'
      + 'Transfer-Encoding: chunked\r\n\r\nzz\r\n'],
    ['a JSON body that is no JSON', 'POST /auth/sign-in HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n'
      + 'Content-Length: 3\r\n\r\n{"a'],
    ['a multipart body without a boundary', 'POST /user/update-img HTTP/1.1\r\nHost: 127.0.0.1\r\n'
      + 'Content-Type: multipart/form-data\r\nContent-Length: 3\r\n\r\nabc'],
    ['an upgrade to something else', upgrade('/rtc', 'Upgrade: h2c\r\n')],
    ['an upgrade without a key', 'GET /rtc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n'],
    ['an upgrade with a broken token', upgrade('/rtc?access_token=%zz')],
    ['an upgrade with a token that is no token', upgrade('/rtc?access_token=a.b.c')],
    ['a socket.io upgrade without a key', 'GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: 127.0.0.1\r\n'
      + 'Connection: Upgrade\r\nUpgrade: websocket\r\n\r\n'],
    ['a socket.io poll, which is not served', get('/socket.io/?EIO=4&transport=polling')],
    ['an unknown method', 'BREW /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'],
    ['no HTTP at all', 'hello\r\n\r\n'],
    ['binary bytes', Buffer.from([0x16, 0x03, 0x01, 0x00, 0xff, 0x00, 0x00, 0x0a, 0x0d, 0x0a, 0x0d, 0x0a])],
    ['a request line of 100 kB', `GET /${'a'.repeat(100000)} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`],
  ];

  for (const [what, bytes] of REQUESTS) {
    it(`${what}: each port answers or closes, and the process still answers`, async () => {
      for (const port of [api, media]) {
        const reply = await rawSend(port, bytes);
        // A reply, when one comes, says the request was wrong; never that the server failed.
        if (reply.startsWith('HTTP/')) assert.doesNotMatch(reply.split('\r\n')[0], / 5\d\d /, `${port}: ${reply}`);
        await stillAnswers();
      }
    });
  }

  it('a broken absolute URL on the media port is answered 400', async () => {
    const reply = await rawSend(media, get('http://[/rtc/validate'));
    assert.match(reply, /^HTTP\/1\.1 400 /);
  });
});
