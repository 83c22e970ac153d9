// @ts-check
// What a screen reader hears without looking: the phase as it changes and
// the start of the player's turn, through one polite live region.
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const Announce = (() => {
  const { toInt, text, object } = Read;
  /** The region is emptied between messages, so the same words said twice are read twice. */
  const CLEAR_MS = 100;

  let lastPhase = '';
  /** "action id:turn" of the last summary, so the turn is told once, as it starts. */
  let lastTurn = '';

  /** @param {string} message */
  function say(message) {
    const region = Dom.byId('announcer');
    region.textContent = '';
    window.setTimeout(() => { region.textContent = message; }, CLEAR_MS);
  }

  /** @param {Json} state */
  function follow(state) {
    const phase = Dom.byId('phaseLabel').textContent ?? '';
    const action = object(object(state.champSelect)?.action);
    const turn = action && action.isInProgress === true ? toInt(action.id) + ':' + text(action.type) : '';
    const messages = [];
    if (phase !== lastPhase) messages.push(phase);
    if (turn !== '' && turn !== lastTurn) messages.push(action?.type === 'ban' ? 'Your turn to ban' : 'Your turn to pick');
    lastPhase = phase;
    lastTurn = turn;
    if (messages.length > 0) say(messages.join('. '));
  }

  function wire() {
    // After the screens, so the header already names the new phase.
    Feed.onState(follow);
  }

  return { say, wire };
})();
