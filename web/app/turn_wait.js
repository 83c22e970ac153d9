// @ts-check
// "Your turn in up to about 45 s" under the action bar while the player's
// action is still to come: the PC sends the longest wait as of the state
// (each stage before the player's may end early, none lasts longer), and
// the phone counts it down between states.
import { ChampSelect } from './champselect.js';
import { Countdown } from './countdown.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
/** @typedef {import('./read.js').Json} Json */

export const TurnWait = (() => {
  const TICK_MS = 250;
  /** Rounded up to this step: it is a bound, and a count by the second would read as a promise. */
  const STEP_S = 5;
  /** The wait as last read, and when. @type {{ms: number, at: number} | null} */
  let base = null;

  function paint() {
    const line = Dom.byId('turnWait');
    const left = base ? base.ms - (performance.now() - base.at) : 0;
    Dom.show(line, left > 0);
    if (left <= 0) return;
    const seconds = Math.ceil(Math.ceil(left / 1000) / STEP_S) * STEP_S;
    Dom.setText(line, 'Your turn in up to about ' + (seconds >= 60 ? Countdown.clock(seconds) : seconds + ' s'));
  }

  /** @param {Json} summary */
  function follow(summary) {
    const wait = summary.myTurnWithinMs;
    base = typeof wait === 'number' && Number.isFinite(wait) && wait > 0 ? { ms: wait, at: performance.now() } : null;
    paint();
  }

  function wire() {
    ChampSelect.onSummary(follow);
    Feed.onState(() => {
      if (Feed.screen() === 'ChampSelect') return;
      base = null;
      paint();
    });
    // Out of touch with the PC, the draft may have moved on: the phone says nothing it cannot know.
    Feed.onUnreachable(() => {
      base = null;
      paint();
    });
    window.setInterval(() => { if (base) paint(); }, TICK_MS);
  }

  return { wire };
})();
