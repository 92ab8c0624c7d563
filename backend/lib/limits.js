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

// The dates the backend keeps: every client reads them in its own time zone (UTC-12 to UTC+14),
// and there each must still fall in the years 1970 to 9999, or one such row would make whole
// lists unreadable.
const DATES = { min: Date.UTC(1970, 0, 2), max: Date.UTC(9999, 11, 30, 23, 59, 59, 999) };
const inDateRange = (ms) => Number.isFinite(ms) && ms >= DATES.min && ms <= DATES.max;
// A date given as text (ISO-8601), or null when it is none or out of the range.
const dateFromText = (value) => {
  if (typeof value !== 'string') return null;
  const ms = Date.parse(value);
  return inDateRange(ms) ? new Date(ms) : null;
};
// A date given as milliseconds since the epoch, or null.
const dateFromMs = (value) => (Number.isInteger(value) && inDateRange(value) ? new Date(value) : null);

// A match lasts whole minutes, at most a day (the client's form offers 5 to 60).
const MAX_MATCH_MINUTES = 24 * 60;
const matchDuration = (value) => Number.isInteger(value) && value >= 1 && value <= MAX_MATCH_MINUTES;

// Enums travel as their indices; only the values they name are kept.
const ENUMS = {
  messageStatus: [0, 1, 2, 3], // sent, delivered, read, deleted
  messageType: [0, 1, 2], // user, group, match
  availability: [0, 1, 2], // everyone, partners, no
  notificationType: [0, 1, 2], // system, request, match invitation
};
const named = (values, value) => values.includes(value);

// Failed sign-ins, counted per account and per address over a window, so a guesser gets a few
// tries per window and the password hashing cannot be used to load the machine. An account
// that reached its count waits until the window ends, whoever asks. An address that reached
// its count is slowed, not shut: every local client comes from loopback, so shutting the
// address would lock every local user out at once. From such an address an account signs in
// only while it has not failed in the window itself, so a sprayer gets one guess per account.
// A success clears the account's count.
class SignInLimiter {
  constructor({ perAccount = 10, perAddress = 100, windowMs = 15 * 60 * 1000, maxKeys = 10000 } = {}) {
    this.limits = { account: perAccount, address: perAddress };
    this.windowMs = windowMs;
    this.maxKeys = maxKeys;
    this.counts = new Map(); // "account:user:<id>" | "address:loopback" -> { count, until }
  }

  // Every loopback address is one address: 127.0.0.2 is the same machine as 127.0.0.1.
  static addressKey(address) {
    const plain = String(address || '').replace(/^::ffff:/i, '');
    return /^127\./.test(plain) || plain === '::1' ? 'loopback' : plain.toLowerCase();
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
    const own = this.entry(`account:${account}`, now);
    const from = this.entry(`address:${SignInLimiter.addressKey(address)}`, now);
    let until = 0;
    if (own && own.count >= this.limits.account) until = own.until;
    if (own && from && from.count >= this.limits.address) until = Math.max(until, Math.min(own.until, from.until));
    return until > now ? Math.ceil((until - now) / 1000) : 0;
  }

  failed(account, address, now = Date.now()) {
    for (const key of [`account:${account}`, `address:${SignInLimiter.addressKey(address)}`]) {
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

module.exports = { LIMITS, fits, DATES, dateFromText, dateFromMs, matchDuration, MAX_MATCH_MINUTES, ENUMS, named,
  SignInLimiter, TokenBucket };
