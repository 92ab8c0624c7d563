'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { skip, startSession, startFakeDaemon, waitFor, signInThroughApp } = require('./harness');

// A player on a running match with its LAN on: Start LAN joins the match's network through the
// daemon (a stand-in on a loopback port), the address shows with a copy button, the side bar keeps
// the LAN while the player browses, and its Disconnect leaves the network.
describe('LAN journeys', { skip }, () => {
  it('starts the match\'s LAN, copies the address, browses with the badge, and disconnects', async () => {
    const session = await startSession();
    const daemon = await startFakeDaemon({ ip: '100.64.0.17' });
    // The VPN client the app hands the daemon: a stand-in file in place of the bundled one.
    const clientDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tervalin-e2e-vpn-'));
    const client = path.join(clientDir, 'netbird');
    fs.writeFileSync(client, '#!/bin/sh\n# the VPN client stand-in: the fake daemon never runs it\n', { mode: 0o755 });
    try {
      const ana = await session.createUser({ username: 'ana_lan', name: 'Ana Lan' });
      const match = await session.createMatch({ user: ana.user._id, title: 'LAN party', lanEnabled: true });
      await session.setMatchStatus(match._id, 'running');
      const app = await session.launch({
        env: { TERVALIN_LAN_DAEMON_PORT: String(daemon.port), TERVALIN_LAN_VPN_CLIENT: client },
      });
      await signInThroughApp(app.hook, 'ana_lan', ana.password);
      // No LAN yet: the side bar shows none.
      assert.equal((await app.hook.send({ cmd: 'read', name: 'sidebarLanIndicator' })).visible, false);

      await app.hook.must({ cmd: 'go', location: `/match/${match._id}` });
      await app.hook.waitForWidget('lanPanel');
      const start = await app.hook.waitForWidget('lanToggleButton');
      assert.equal(start.text, 'Start LAN');
      await app.hook.click('lanToggleButton');

      // The daemon joins and its status stream brings the address.
      await app.hook.waitForText('lanPanelStatus', (text) => text.includes('100.64.0.17'));
      await app.hook.waitForText('lanToggleButton', (text) => text === 'Disconnect');
      await app.hook.click('lanCopyButton');
      await waitFor('the address on the clipboard', async () => (await app.hook.must({ cmd: 'clipboard' })).text === '100.64.0.17');

      // Elsewhere in the app the side bar keeps the LAN: a badge, and with the pointer on the
      // bar, the address and the Disconnect.
      await app.hook.click('sideNavMatches');
      await app.hook.waitForRoute('/matches');
      await app.hook.waitForWidget('sidebarLanIndicator');
      await app.hook.must({ cmd: 'hover', name: 'sidebarLanIndicator' });
      await app.hook.waitForText('lanIndicatorAddress', (text) => text === '100.64.0.17');

      // Its Disconnect leaves the network: the badge goes.
      await app.hook.click('lanIndicatorDisconnect');
      await waitFor('the badge gone', async () => !(await app.hook.send({ cmd: 'read', name: 'sidebarLanIndicator' })).visible);

      await app.hook.send({ cmd: 'quit' });
      assert.equal((await app.exited()).code, 0);
    } finally {
      await session.stop();
      await daemon.stop();
      fs.rmSync(clientDir, { recursive: true, force: true });
    }
  });
});
