'use strict';

// Everything the backend saw, for the tests to read back through the control API.
class Record {
  constructor() {
    this.clear();
  }

  clear() {
    this.handshakes = []; // every namespace handshake, accepted or refused
    this.connections = []; // accepted connections, live or closed
    this.events = []; // events the clients emitted
    this.acks = []; // acknowledgements the clients sent for server emits
    this.requests = []; // backend REST calls (method, path, query, authorized)
  }

  connection(id) {
    return this.connections.find((c) => c.id === id);
  }

  toJSON() {
    return {
      handshakes: this.handshakes,
      connections: this.connections,
      events: this.events,
      acks: this.acks,
      requests: this.requests,
    };
  }
}

module.exports = { Record };
