// @ts-check
// The state feed: follows the state the PC pushes and tells the screens,
// polling instead whenever the push stream is not there. It is the one owner
// of the latest state's screen and champion-select summary.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { Read } from './read.js';
import { Signal } from './signal.js';
/** @typedef {import('./read.js').Json} Json */
/** @template T @typedef {import('./signal.js').Listeners<T>} Listeners */

export const Feed = (() => {
  const POLL_MS = 1500;
  /** The PC's heartbeat comes every 2 s: this long without a byte means the stream is dead. */
  const STREAM_QUIET_MS = 5000;
  /** After a stream failed, polling carries on this long before the next try. */
  const STREAM_RETRY_MS = 3000;
  /**
   * A poll comes every 1.5 s and the stream's heartbeat every 2 s: this long
   * without either means the PC is gone, even while a request still hangs.
   */
  const SILENCE_MS = 4000;
  const { text, object } = Read;

  /** @type {number | undefined} */
  let timer;
  let polling = false;
  /** True while a push stream is open and heard from; polls wait meanwhile. */
  let streaming = false;
  let started = false;
  /** @type {AbortController | undefined} */
  let current;
  /** The game-flow phase on screen, "Offline" while League is closed; '' before the first state. */
  let screen = '';
  /** The champion-select summary of the latest state in champion select, kept while a state lacks one. */
  /** @type {Json | null} */
  let summary = null;
  /** The player's plans as the latest state in champion select had them: {pick, ban}, each null or a plan. */
  /** @type {Json | null} */
  let plan = null;
  /** @type {Listeners<Json>} */
  const stateArrived = Signal.create();
  /** @type {Listeners<void>} */
  const unreachable = Signal.create();
  /** @type {Listeners<void>} */
  const reconnected = Signal.create();
  /** False from the first sign that the PC is gone until its next sign of life. */
  let reachable = true;
  /**
   * True from the browser's word that the phone left the network until it is
   * back: what still trickles in from a stream opened before is stale.
   */
  let offline = false;
  /** When the PC last showed a sign of life (ms since the epoch); 0 before the first. */
  let heardAt = 0;
  /** @type {number | undefined} */
  let silenceTimer;

  function loseContact() {
    reachable = false;
    window.clearTimeout(silenceTimer);
    silenceTimer = undefined;
    unreachable.tell();
  }

  // A tap whose request got no answer tells as soon as a poll would, and
  // the PC is asked for the state at once: the tap may have failed alone.
  Api.onLostContact(() => {
    if (!started) return;
    loseContact();
    poll();
  });
  Api.onAnswered(() => alive());
  // The phone knows at once when it leaves the network; an open stream might only go quiet.
  window.addEventListener('offline', () => {
    offline = true;
    if (!started) return;
    loseContact();
    current?.abort();
  });
  window.addEventListener('online', () => {
    offline = false;
    if (started) poll();
  });

  function awaitNextSign() {
    window.clearTimeout(silenceTimer);
    silenceTimer = started ? window.setTimeout(loseContact, SILENCE_MS) : undefined;
  }

  /**
   * Any sign of life from the PC restarts the wait for the next one and
   * ends a loss of contact. What still trickles in while the phone is off
   * the network is stale and proves nothing.
   */
  function heard() {
    if (offline) return false;
    heardAt = Date.now();
    awaitNextSign();
    if (reachable || !started) return false;
    reachable = true;
    reconnected.tell();
    return true;
  }

  /** A sign of life without a state (a heartbeat, an answer to a tap): the screen is rebuilt from a fresh state. */
  function alive() {
    if (heard()) poll();
  }

  /** @param {Json} state */
  function receive(state) {
    if (offline) return;
    // Before the repaint, so that the screens rebuild from this state alone.
    heard();
    Catalogue.takeSpells(state.spells);
    screen = state.connected === true ? text(state.phase) : 'Offline';
    if (screen !== 'ChampSelect') summary = null;
    else summary = object(state.champSelect) ?? summary;
    plan = screen === 'ChampSelect' ? object(state.plan) : null;
    stateArrived.tell(state);
  }

  async function poll() {
    if (polling) return;
    polling = true;
    try {
      await Api.withDeadline(async (signal) => {
        if (!Catalogue.hasChampions()) {
          try {
            Catalogue.take(await Api.request('/api/champions', undefined, signal));
          } catch (error) {
            if (Api.isPinFailure(error) || signal.aborted) throw error;
          }
        }
        receive(await Api.request('/api/state', undefined, signal));
      });
    } catch (error) {
      if (started && !Api.isPinFailure(error)) loseContact();
    } finally {
      polling = false;
    }
  }

  /** Follows one push stream until it ends, fails or goes quiet. */
  async function follow() {
    const controller = new AbortController();
    current = controller;
    // Opening is given up like any request; once open, the heartbeat's
    // silence means the PC or the network is gone.
    let watchdog = window.setTimeout(() => controller.abort(), Api.GIVE_UP_MS);
    const streamAlive = () => {
      alive();
      window.clearTimeout(watchdog);
      watchdog = window.setTimeout(() => {
        controller.abort();
        loseContact();
      }, STREAM_QUIET_MS);
    };
    try {
      await Api.stream('/api/stream', (state) => {
        streaming = true;
        receive(state);
      }, streamAlive, controller.signal);
    } finally {
      window.clearTimeout(watchdog);
      streaming = false;
    }
  }

  /** Keeps a push stream open while the feed runs; between streams the polls carry on. */
  async function keepStreaming() {
    while (started) {
      try {
        await follow();
      } catch (error) {
        if (Api.isPinFailure(error)) return;
      }
      if (!started) return;
      poll();
      await new Promise((resolve) => window.setTimeout(resolve, STREAM_RETRY_MS));
    }
  }

  /** Fetches the catalogue, then follows the state until stopped; a refused PIN ends it before it begins. */
  async function start() {
    try {
      Catalogue.take(await Api.withDeadline((signal) => Api.request('/api/champions', undefined, signal)));
    } catch (error) {
      if (Api.isPinFailure(error)) return;
    }
    poll();
    if (timer === undefined) timer = window.setInterval(() => { if (!streaming) poll(); }, POLL_MS);
    if (!started) {
      started = true;
      awaitNextSign();
      keepStreaming();
    }
  }

  function stop() {
    window.clearInterval(timer);
    timer = undefined;
    started = false;
    window.clearTimeout(silenceTimer);
    current?.abort();
  }

  return {
    start,
    stop,
    /** Asks for the state now, as after a tap that changes it. */
    poll,
    screen: () => screen,
    /** False while the PC cannot be reached; the screen then shows the last state. */
    reachable: () => reachable,
    /** When the PC last showed a sign of life, in ms since the epoch; 0 before the first. */
    heardAt: () => heardAt,
    summary: () => summary,
    plan: () => plan,
    onState: stateArrived.listen,
    onUnreachable: unreachable.listen,
    /**
     * Tells that contact is back: just before the state that ends a loss of
     * contact is painted, or at a sign of life without a state (a fresh
     * state is then asked for).
     */
    onReconnect: reconnected.listen,
  };
})();
