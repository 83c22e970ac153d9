// @ts-check
// The request function every screen uses: the PIN it signs requests with,
// the failures it turns answers into and a deadline for requests that hang.
import { PhoneStorage } from './phone_storage.js';
import { Read } from './read.js';
import { Signal } from './signal.js';
/** @typedef {import('./read.js').Json} Json */
/** @template T @typedef {import('./signal.js').Listeners<T>} Listeners */

export const Api = (() => {
  const GIVE_UP_MS = 10000;
  const { text, list, object } = Read;

  /** What a player reads when a request never got an answer from the PC. */
  const UNREACHABLE = 'Cannot reach your PC. Check that Pickwire is running and this phone is on the same Wi-Fi.';
  const NO_ANSWER = 'Your PC did not answer in time. Check that Pickwire is running.';

  class Failure extends Error {
    /** @param {string} message @param {boolean} [needsPage] @param {unknown[]} [pages] */
    constructor(message, needsPage = false, pages = []) {
      super(message);
      this.needsPage = needsPage;
      this.pages = pages;
      /** True when the PC never answered: the network or the program is gone. */
      this.unreachable = false;
    }
  }

  /** @type {Listeners<void>} */
  const lostContact = Signal.create();
  /** @type {Listeners<void>} */
  const answered = Signal.create();
  /** @type {Listeners<{path: string, body: unknown}>} */
  const sending = Signal.create();

  /**
   * The browser's own words for a failed fetch ("Failed to fetch", "signal is
   * aborted") mean nothing to a player: say what happened instead.
   * The push stream is only ever a shortcut (polls carry on without it), so
   * its failures tell no one.
   * @param {string} path @param {RequestInit} init @param {boolean} tell @returns {Promise<Response>}
   */
  async function reach(path, init, tell) {
    try {
      const response = await fetch(path, init);
      // Any answer at all, a refusal too, shows that the PC is there.
      answered.tell();
      return response;
    } catch {
      const failure = new Failure(init.signal?.aborted ? NO_ANSWER : UNREACHABLE);
      failure.unreachable = true;
      if (tell) lostContact.tell();
      throw failure;
    }
  }

  /** The PIN every request carries; only this module changes it. */
  let pin = '';
  /**
   * The token the PC gave this phone after its first right PIN, sent beside
   * the PIN: it keeps the phone known to the PC while strangers guess at the
   * PIN, across restarts of the PC program and new addresses of the phone.
   * The phone asks for one with each state request; the PC answers with a
   * token only when the phone holds none it still knows (it keeps the 16
   * last used, and none once the PIN changes).
   */
  let device = PhoneStorage.get('device') ?? '';
  /** @type {(pin: string, status: number, error: string) => void} */
  let pinRefused = () => {};

  /**
   * Sends one request to the PC: GET without a body, POST with one.
   * @param {string} path @param {unknown} [body] @param {AbortSignal} [signal]
   * @returns {Promise<Json>}
   */
  async function request(path, body, signal) {
    const sentPin = pin;
    /** @type {Record<string, string>} */
    const headers = { 'X-Pin': sentPin, 'Content-Type': 'application/json' };
    if (device !== '') headers['X-Device'] = device;
    if (path === '/api/state' && body === undefined) headers['X-Device-Wanted'] = '1';
    /** @type {RequestInit} */
    const init = { method: body === undefined ? 'GET' : 'POST', headers, signal };
    if (body !== undefined) {
      init.body = JSON.stringify(body);
      sending.tell({ path, body });
    }
    const response = await reach(path, init, true);
    const issued = response.headers.get('X-Device-Token');
    if (issued) {
      device = issued;
      PhoneStorage.set('device', issued);
    }
    /** @type {Json} */
    let answer = {};
    try {
      answer = object(await response.json()) ?? {};
    } catch {
      // The answer was cut off on its way: as good as no answer.
      if (signal?.aborted) throw Object.assign(new Failure(NO_ANSWER), { unreachable: true });
    }
    if (response.status === 401 || response.status === 429) {
      // A refusal of a PIN that has since been replaced says nothing about the new one.
      if (sentPin === pin) pinRefused(sentPin, response.status, text(answer.error));
      throw new Failure('pin');
    }
    if (response.status < 200 || response.status > 299) {
      throw new Failure(text(answer.error) || 'Error ' + response.status, answer.needsPage === true,
        list(answer.pages));
    }
    return answer;
  }

  /**
   * Follows a stream of server-sent events until it ends: each "data:" line
   * is one JSON value for `onValue`; the opening and any bytes at all (the
   * PC's heartbeat among them) call `onAlive`. Throws as `request` does when the stream is
   * refused, and when it fails; returns when the PC ends it.
   * @param {string} path @param {(value: Json) => void} onValue @param {() => void} onAlive
   * @param {AbortSignal} signal
   */
  async function stream(path, onValue, onAlive, signal) {
    const sentPin = pin;
    /** @type {Record<string, string>} */
    const headers = { 'X-Pin': sentPin };
    if (device !== '') headers['X-Device'] = device;
    const response = await reach(path, { headers, signal, cache: 'no-store' }, false);
    if (response.status === 401 || response.status === 429) {
      if (sentPin === pin) pinRefused(sentPin, response.status, '');
      throw new Failure('pin');
    }
    if (response.status !== 200 || !response.body) throw new Failure('Error ' + response.status);
    onAlive();
    const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
    let pending = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      onAlive();
      pending += value;
      let end;
      while ((end = pending.indexOf('\n\n')) >= 0) {
        const block = pending.slice(0, end);
        pending = pending.slice(end + 2);
        for (const line of block.split('\n')) {
          if (line.startsWith('data: ')) onValue(object(JSON.parse(line.slice(6))) ?? {});
        }
      }
    }
  }

  /**
   * Runs `work` with a signal that gives up after ten seconds, so one hung
   * request cannot hold back every poll after it.
   * @template T @param {(signal: AbortSignal) => Promise<T>} work @returns {Promise<T>}
   */
  async function withDeadline(work) {
    const controller = new AbortController();
    const timer = window.setTimeout(() => controller.abort(), GIVE_UP_MS);
    try {
      return await work(controller.signal);
    } finally {
      window.clearTimeout(timer);
    }
  }

  /** True for the failure that the PIN refusal handler has already dealt with. @param {unknown} error */
  function isPinFailure(error) {
    return error instanceof Failure && error.message === 'pin';
  }

  /** True for a request that never got an answer from the PC. @param {unknown} error */
  function isUnreachable(error) {
    return error instanceof Failure && error.unreachable;
  }

  /** @param {unknown} error */
  function messageOf(error) {
    return error instanceof Error && error.message ? error.message : String(error);
  }

  return {
    GIVE_UP_MS,
    Failure,
    request,
    stream,
    withDeadline,
    isPinFailure,
    isUnreachable,
    messageOf,
    /** Tells of each request that got no answer at all, as it fails. */
    onLostContact: lostContact.listen,
    /** Tells of each answer the PC gave, whatever its status. */
    onAnswered: answered.listen,
    /** Tells of each change this phone asks of the PC, as it is sent. */
    onSending: sending.listen,
    pin: () => pin,
    /** @param {string} value */
    setPin(value) { pin = value; },
    /** The one handler of a refused PIN (the sign-in screen). @param {typeof pinRefused} handler */
    onPinRefused(handler) { pinRefused = handler; },
  };
})();
