// @ts-check
// The notice line at the foot of the screen: one message at a time. A
// success goes after a few seconds, longer for longer texts; an error stays
// until the player dismisses it or a newer notice replaces it.
import { Api } from './api.js';
import { Dom } from './dom.js';

export const Notice = (() => {
  const SHORTEST_MS = 2600;
  const LONGEST_MS = 10000;
  /** Reading time per character beyond the shortest notice's. */
  const PER_CHARACTER_MS = 60;
  /** @type {number | undefined} */
  let hideTimer;

  function hide() {
    window.clearTimeout(hideTimer);
    Dom.setClass(Dom.byId('toast'), 'show', false);
    Dom.show(Dom.byId('toastDismiss'), false);
  }

  /** @param {string} message @param {boolean} [isError] */
  function show(message, isError = false) {
    const element = Dom.byId('toast');
    Dom.setText(Dom.byId('toastText'), message);
    Dom.setClass(element, 'error', isError);
    Dom.setClass(element, 'show', true);
    Dom.show(Dom.byId('toastDismiss'), isError);
    window.clearTimeout(hideTimer);
    if (!isError) {
      const readFor = Math.min(LONGEST_MS, Math.max(SHORTEST_MS, 1000 + message.length * PER_CHARACTER_MS));
      hideTimer = window.setTimeout(hide, readFor);
    }
  }

  /** Shows a failed request's message, except for the PIN refusal that is already on screen. @param {unknown} error */
  function failure(error) {
    if (!Api.isPinFailure(error)) show(Api.messageOf(error), true);
  }

  /** Takes the notice away if it still says `message`: news that is no longer true. @param {string} message */
  function withdraw(message) {
    if (Dom.byId('toastText').textContent === message) hide();
  }

  function wire() {
    Dom.byId('toastDismiss').addEventListener('click', hide);
  }

  return { show, failure, withdraw, wire };
})();
