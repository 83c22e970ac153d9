// @ts-check
// The auto-accept switch in the bottom bar. While a change is on its way the
// states that arrive do not move the switch back.
import { Api } from './api.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
/** @typedef {import('./read.js').Json} Json */

export const AutoAccept = (() => {
  let busy = false;

  function input() {
    return /** @type {HTMLInputElement} */ (Dom.byId('autoSwitch'));
  }

  /** @param {Json} state */
  function paint(state) {
    if (!busy) input().checked = state.autoAccept === true;
  }

  async function change() {
    const autoSwitch = input();
    const enabled = autoSwitch.checked;
    busy = true;
    try {
      await Api.request('/api/auto', { enabled });
    } catch (error) {
      Notice.failure(error);
      autoSwitch.checked = !enabled;
    } finally {
      busy = false;
    }
  }

  function wire() {
    input().addEventListener('change', change);
    Feed.onState(paint);
  }

  return { wire };
})();
