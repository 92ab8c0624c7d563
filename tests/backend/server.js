'use strict';

// Test backend of the Tervalin client: a socket.io server on the real library plus an
// HTTP control API for the tests, on one loopback port. The first line on stdout is the
// port; everything else goes to stderr.
//
//   node server.js [--port N] [--host 127.0.0.1] [--token T[=userId]]...
//                  [--ping-interval ms] [--ping-timeout ms] [--max-payload bytes]
//                  [--exit-on-stdin-close]

const http = require('http');
const express = require('express');

const { Record } = require('./lib/record');
const { attachRealtime } = require('./lib/realtime');
const { controlRouter } = require('./lib/control');
const { attachChat, chatControlRouter, chatRestRouter } = require('./lib/chat');

function parseArgs(argv) {
  const options = {
    port: 0,
    host: '127.0.0.1',
    tokens: [],
    pingInterval: 25000,
    pingTimeout: 20000,
    maxPayload: 1000000,
    exitOnStdinClose: false,
  };
  const numbers = { '--port': 'port', '--ping-interval': 'pingInterval', '--ping-timeout': 'pingTimeout', '--max-payload': 'maxPayload' };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (arg in numbers) {
      const value = Number(argv[++i]);
      if (!Number.isInteger(value) || value < 0) throw new Error(`${arg} needs a whole number`);
      options[numbers[arg]] = value;
    } else if (arg === '--host') {
      options.host = argv[++i];
    } else if (arg === '--token') {
      options.tokens.push(argv[++i]);
    } else if (arg === '--exit-on-stdin-close') {
      options.exitOnStdinClose = true;
    } else {
      throw new Error(`unknown argument ${arg}`);
    }
  }
  if (options.tokens.length === 0) options.tokens.push('test-token');
  return options;
}

function main() {
  const options = parseArgs(process.argv.slice(2));
  const tokens = new Map(options.tokens.map((t) => {
    const eq = t.indexOf('=');
    return eq < 0 ? [t, null] : [t.slice(0, eq), t.slice(eq + 1)];
  }));

  // Shared by every module; a module that plays more of the backend (REST routes,
  // scripted users) takes what it needs from here and adds its own state.
  const ctx = {
    options,
    tokens,
    initialTokens: new Map(tokens),
    record: new Record(),
    ackRules: new Map(),
    sockets: new Map(),
    connectionHooks: [],
    resetHooks: [],
    refuseConnections: false,
    io: null,
  };

  const app = express();
  app.use(express.json({ limit: '10mb' }));
  const chatSide = attachChat(ctx);
  app.use('/_control/chat', chatControlRouter(ctx, chatSide));
  app.use('/_control', controlRouter(ctx));
  app.use('/', chatRestRouter(ctx, chatSide));

  const server = http.createServer(app);
  attachRealtime(server, ctx);

  server.listen(options.port, options.host, () => {
    process.stdout.write(`${server.address().port}\n`);
  });

  // Started by a test: when the test process goes away, so do we.
  if (options.exitOnStdinClose) {
    process.stdin.on('end', () => process.exit(0));
    process.stdin.on('error', () => process.exit(0));
    process.stdin.resume();
  }
  process.on('SIGTERM', () => process.exit(0));
}

main();
