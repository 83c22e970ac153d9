// @ts-check
// The champion search box's own clear button, shown whenever the box holds
// text, and a fresh grid for each new ban or pick: a search typed for the
// last action would otherwise hide the champions of the next.
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const ChampSearch = (() => {
  const { toInt, object } = Read;
  /** The action of the last summary; undefined before the first. @type {number | null | undefined} */
  let lastActionId;

  function box() {
    return /** @type {HTMLInputElement} */ (Dom.byId('championSearch'));
  }

  function paintClear() {
    Dom.show(Dom.byId('searchClear'), box().value !== '');
  }

  function clear() {
    const search = box();
    if (search.value === '') return;
    search.value = '';
    // The grid filters on this event, whoever changed the text.
    search.dispatchEvent(new Event('input', { bubbles: true }));
  }

  /** @param {Json} state */
  function follow(state) {
    if (Feed.screen() !== 'ChampSelect') {
      lastActionId = undefined;
      clear();
      return;
    }
    const summary = object(state.champSelect);
    if (!summary) return;
    const action = object(summary.action);
    const actionId = action ? toInt(action.id) : null;
    if (lastActionId !== undefined && actionId !== lastActionId) clear();
    lastActionId = actionId;
  }

  function wire() {
    box().addEventListener('input', paintClear);
    Dom.byId('searchClear').addEventListener('click', () => {
      clear();
      box().focus();
    });
    Feed.onState(follow);
    paintClear();
  }

  return { wire };
})();
