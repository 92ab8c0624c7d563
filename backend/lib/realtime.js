'use strict';

const { Server } = require('socket.io');

// The socket.io side of the backend: checks the handshake token, records what the
// clients send (for the tests' control API) and acknowledges the events that ask for it,
// as a test's ack rules say (by default at once, without arguments; an event whose handler
// answers it is acknowledged by that handler).
function attachRealtime(httpServer, ctx) {
  const io = new Server(httpServer, {
    transports: ['websocket'],
    pingInterval: ctx.options.pingInterval,
    pingTimeout: ctx.options.pingTimeout,
    maxHttpBufferSize: ctx.options.maxPayload,
    serveClient: false,
    // While the test keeps the backend unreachable, new connections fail their handshake.
    allowRequest: (req, callback) => callback(null, !ctx.refuseConnections),
  });
  ctx.io = io;

  const authenticate = (socket, next) => {
    const auth = socket.handshake.auth || {};
    const token = typeof auth.token === 'string' ? auth.token : null;
    const found = token !== null ? ctx.resolveToken(token) : null;
    const accepted = found !== null;
    ctx.record.handshakes.push({
      at: Date.now(),
      nsp: socket.nsp.name,
      auth,
      headers: socket.handshake.headers,
      query: socket.handshake.query,
      accepted,
    });
    if (!accepted) {
      const err = new Error('unauthorized');
      err.data = { reason: token === null ? 'no token' : 'invalid token' };
      next(err);
      return;
    }
    socket.data.token = token;
    socket.data.userId = found.userId;
    next();
  };

  const onConnection = (socket) => {
    const entry = {
      id: socket.id,
      nsp: socket.nsp.name,
      userId: socket.data.userId,
      auth: socket.handshake.auth,
      headers: socket.handshake.headers,
      connectedAt: Date.now(),
      connected: true,
      disconnectReason: null,
      pongs: 0,
    };
    ctx.record.connections.push(entry);
    ctx.sockets.set(socket.id, socket);

    socket.conn.on('packet', (packet) => {
      if (packet.type === 'pong') entry.pongs += 1;
    });

    socket.onAny((event, ...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
      ctx.record.events.push({ at: Date.now(), socket: socket.id, nsp: socket.nsp.name, event, args, ack: ack !== null });
      if (!ack) return;
      const rule = ctx.ackRules.get(event) || ctx.ackRules.get('*')
        || (ctx.answeredByHandler.has(event) ? null : { ack: true, args: [] });
      if (!rule) return;
      if (!rule.ack) return;
      const reply = () => ack(...rule.args);
      if (rule.delayMs > 0) setTimeout(reply, rule.delayMs);
      else reply();
    });

    socket.on('disconnect', (reason) => {
      entry.connected = false;
      entry.disconnectReason = reason;
      entry.disconnectedAt = Date.now();
      ctx.sockets.delete(socket.id);
    });

    for (const hook of ctx.connectionHooks) hook(socket);
  };

  // The client picks its namespace from the URL path, so every namespace is served.
  for (const nsp of [io.of('/'), io.of(/^\/.+$/)]) {
    nsp.use(authenticate);
    nsp.on('connection', onConnection);
  }
  return io;
}

module.exports = { attachRealtime };
