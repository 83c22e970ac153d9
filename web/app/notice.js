// @ts-check
// The notice line at the foot of the screen: one short message at a time,
// gone after a few seconds.
'use strict';

const Notice = (() => {
  const SHOW_MS = 2600;
  /** @type {number | undefined} */
  let hideTimer;

  /** @param {string} message @param {boolean} [isError] */
  function show(message, isError = false) {
    const element = Dom.byId('toast');
    Dom.setText(element, message);
    Dom.setClass(element, 'error', isError);
    Dom.setClass(element, 'show', true);
    window.clearTimeout(hideTimer);
    hideTimer = window.setTimeout(() => Dom.setClass(element, 'show', false), SHOW_MS);
  }

  /** Shows a failed request's message, except for the PIN refusal that is already on screen. @param {unknown} error */
  function failure(error) {
    if (!Api.isPinFailure(error)) show(Api.messageOf(error), true);
  }

  return { show, failure };
})();
