'use strict';

// node tools/probe-backend.js URL: exits 0 when the backend at URL is this user's own (it
// proves it knows the user's proof key), and then prints its live-room media server's address
// (an empty line when it has none); 3 when nothing answers there, 4 when something answers that
// cannot prove it. The run command reuses a backend only on 0.
const { probe } = require('../lib/proof');

probe(process.argv[2]).then(({ code, media }) => {
  if (code === 0) process.stdout.write(`${media || ''}\n`);
  process.exit(code);
}, () => process.exit(4));
