// @ts-check
// The countdown pill and the progress bar under the header: set from a timer
// reading, then counted down here between states.
'use strict';

/** @typedef {{ms: number, total: number, at: number, urgent: boolean}} CountdownBase */

const Countdown = (() => {
  const TICK_MS = 250;
  /** @type {CountdownBase | null} */
  let base = null;
  let barWidth = '';

  /**
   * Sets the countdown from a timer reading taken now.
   * @param {number} msLeft @param {number} totalMs
   * @param {boolean} urgent the player's own action runs on this timer, so its last seconds warn in red
   */
  function set(msLeft, totalMs, urgent) {
    base = { ms: msLeft, total: totalMs, at: performance.now(), urgent };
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

  return { set, stop, hide, run, clock };
})();
