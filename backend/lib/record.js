'use strict';

// Everything the backend saw, for the tests to read back through the control API.
// Without the control API nothing reads it, so a long-running backend keeps nothing.
class Record {
  constructor(enabled = true) {
    this.enabled = enabled;
    this.clear();
  }

  list() {
    const entries = [];
    if (!this.enabled) entries.push = () => 0;
    return entries;
  }

  clear() {
    this.handshakes = this.list(); // every namespace handshake, accepted or refused
    this.connections = this.list(); // accepted connections, live or closed
    this.events = this.list(); // events the clients emitted
    this.acks = this.list(); // acknowledgements the clients sent for server emits
    this.requests = this.list(); // backend REST calls (method, path, query, authorized)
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
