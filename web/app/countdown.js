// @ts-check
// The countdown pill and the progress bar under the header: set from a timer
// reading, then counted down here between states. Within one timer it never
// moves up: a reading that says more time is left than the pill shows came
// late, and the pill keeps its count. The counts that go up (the ready
// check's, the queue's) keep the same care.
import { Dom } from './dom.js';

/** @typedef {{ms: number, total: number, at: number, urgent: boolean}} CountdownBase */

export const Countdown = (() => {
  const TICK_MS = 250;
  /** A count-up reading this far below the running count starts a new count: a new check, a new queue. */
  const NEW_COUNT_BELOW_S = 5;
  /** @type {CountdownBase | null} */
  let base = null;
  let barWidth = '';

  /**
   * Sets the countdown from a timer reading taken now.
   * @param {number} msLeft @param {number} totalMs
   * @param {boolean} urgent the player's own action runs on this timer, so its last seconds warn in red
   * @param {boolean} [sameTimer] the reading is of the timer already counting down, not of a new one
   */
  function set(msLeft, totalMs, urgent, sameTimer = false) {
    const now = performance.now();
    if (sameTimer && base && msLeft >= base.ms - (now - base.at)) {
      base = { ...base, total: totalMs, urgent };
      return;
    }
    base = { ms: msLeft, total: totalMs, at: now, urgent };
  }

  /**
   * A count-up's base after a new reading of `seconds`: a running count keeps
   * counting rather than step back for a reading that came late.
   * @param {{seconds: number, at: number} | null} running @param {number} seconds
   * @returns {{seconds: number, at: number}}
   */
  function countUpFrom(running, seconds) {
    const now = performance.now();
    if (running) {
      const shown = running.seconds + (now - running.at) / 1000;
      if (seconds <= shown && shown - seconds < NEW_COUNT_BELOW_S) return running;
    }
    return { seconds, at: now };
  }

  function stop() {
    base = null;
  }

  /** Stops it and empties the pill at once. */
  function hide() {
    stop();
    Dom.setText(Dom.byId('countdown'), '');
  }

  /** Whole seconds as m:ss. @param {number} seconds */
  function clock(seconds) {
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
  }

  function tick() {
    const pill = Dom.byId('countdown');
    const bar = Dom.byId('progressBar');
    let width = '0%';
    if (!base) {
      // The ready check keeps its own time on its section; the pill was emptied and the bar is left as it was.
      if (!Dom.byId('readySection').hidden) return;
      Dom.setText(pill, '');
      Dom.setClass(pill, 'warn', false);
      Dom.setClass(bar, 'warn', false);
    } else {
      const left = Math.max(0, base.ms - (performance.now() - base.at));
      const seconds = Math.ceil(left / 1000);
      Dom.setText(pill, seconds >= 60 ? clock(seconds) : seconds + 's');
      Dom.setClass(pill, 'warn', base.urgent && seconds <= 10);
      Dom.setClass(bar, 'warn', base.urgent && seconds <= 10);
      width = base.total > 0 ? Math.min(100, (left / base.total) * 100).toFixed(2) + '%' : '0%';
    }
    if (width !== barWidth) {
      barWidth = width;
      bar.style.width = width;
    }
  }

  function run() {
    window.setInterval(tick, TICK_MS);
  }

  return { set, stop, hide, run, clock, countUpFrom };
})();
