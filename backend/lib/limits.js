'use strict';

// The longest texts the backend keeps, in UTF-16 code units as the client counts them: the
// client's own limits where its forms have one, a bound of our own where they have none.
const LIMITS = {
  name: 20,
  username: 20, // at sign-up; the profile form allows up to usernameProfile
  usernameProfile: 32,
  password: 40,
  email: 254, // the longest address mail can carry
  matchTitle: 20,
  matchDescription: 100,
  message: 4000,
  clientId: 128,
  conversation: 128,
  reportDescription: 4000,
};

const fits = (value, max) => typeof value === 'string' && value.length <= max;

// Failed sign-ins, counted per account and per address over a window. Once either count is
// reached, sign-ins for that account or from that address are refused until the window ends,
// so a guesser gets a few tries per window and the password hashing cannot be used to load the
// machine. A success clears the account's count.
class SignInLimiter {
  constructor({ perAccount = 10, perAddress = 100, windowMs = 15 * 60 * 1000, maxKeys = 10000 } = {}) {
    this.limits = { account: perAccount, address: perAddress };
    this.windowMs = windowMs;
    this.maxKeys = maxKeys;
    this.counts = new Map(); // "account:ann" | "address:127.0.0.1" -> { count, until }
  }

  entry(key, now) {
    const found = this.counts.get(key);
    if (found && found.until <= now) {
      this.counts.delete(key);
      return null;
    }
    return found || null;
  }

  // The seconds left before a sign-in of this account from this address is taken, or 0.
  retryAfter(account, address, now = Date.now()) {
    let until = 0;
    for (const [kind, value] of [['account', account], ['address', address]]) {
      const found = this.entry(`${kind}:${value}`, now);
      if (found && found.count >= this.limits[kind]) until = Math.max(until, found.until);
    }
    return until > now ? Math.ceil((until - now) / 1000) : 0;
  }

  failed(account, address, now = Date.now()) {
    for (const key of [`account:${account}`, `address:${address}`]) {
      const found = this.entry(key, now);
      if (found) {
        found.count += 1;
        continue;
      }
      // Bounded: the oldest window goes first.
      if (this.counts.size >= this.maxKeys) this.counts.delete(this.counts.keys().next().value);
      this.counts.set(key, { count: 1, until: now + this.windowMs });
    }
  }

  succeeded(account) {
    this.counts.delete(`account:${account}`);
  }
}

// A rate with room for a burst: `burst` at once, then `perSecond` on average. The clock is the
// caller's to give (tests move it by hand).
class TokenBucket {
  constructor({ burst, perSecond, now = Date.now }) {
    this.burst = burst;
    this.perSecond = perSecond;
    this.now = now;
    this.tokens = burst;
    this.at = now();
  }

  // Whether one more fits now; a refused one takes nothing.
  take() {
    const now = this.now();
    this.tokens = Math.min(this.burst, this.tokens + (Math.max(0, now - this.at) * this.perSecond) / 1000);
    this.at = now;
    if (this.tokens < 1) return false;
    this.tokens -= 1;
    return true;
  }
}

module.exports = { LIMITS, fits, SignInLimiter, TokenBucket };
