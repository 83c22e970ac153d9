// @ts-check
// What the phone shows while the PC cannot be reached: a band across the top
// saying so and how old the screen is, no countdown, and taps that would act
// refused with a sentence. When contact is back the screen is rebuilt from
// the fresh state and the grid's choice follows the client again.
import { Announce } from './announce.js';
import { ChampSelect } from './champselect.js';
import { Countdown } from './countdown.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';

export const Connection = (() => {
  const { byId, setText, show, setClass } = Dom;
  const AGE_TICK_MS = 1000;
  const REFUSED = 'Cannot reach your PC, so nothing was sent. Try again once it is back.';

  /** @type {number | undefined} */
  let ageTimer;

  /** @param {number} ms */
  function ageText(ms) {
    const seconds = Math.max(0, Math.round(ms / 1000));
    if (seconds < 60) return seconds + ' s ago';
    const minutes = Math.floor(seconds / 60);
    return minutes < 60 ? minutes + ' min ago' : 'over an hour ago';
  }

  function paintAge() {
    const at = Feed.heardAt();
    setText(byId('offlineAge'), at === 0
      ? 'It has not answered yet.'
      : 'It last answered at ' + new Date(at).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit' })
        + ' (' + ageText(Date.now() - at) + '), so what you see may be out of date.');
  }

  function lose() {
    const wasShown = !byId('offlineBand').hidden;
    setClass(byId('appScreen'), 'offline', true);
    show(byId('offlineBand'), true);
    // A countdown that runs on with no news from the client would be a guess.
    Countdown.hide();
    Dom.byId('progressBar').style.width = '0%';
    paintAge();
    if (ageTimer === undefined) ageTimer = window.setInterval(paintAge, AGE_TICK_MS);
    if (!wasShown) Announce.say('Cannot reach your PC');
  }

  function regain() {
    setClass(byId('appScreen'), 'offline', false);
    show(byId('offlineBand'), false);
    window.clearInterval(ageTimer);
    ageTimer = undefined;
    // What was tapped here before contact was lost may never have reached
    // the client: from now on the client's own hover is the choice.
    ChampSelect.followClient();
    // A refusal stays until dismissed, but once the PC is back it is no longer true.
    Notice.withdraw(REFUSED);
    Announce.say('Connected to your PC again');
  }

  /**
   * Controls that only change what this phone shows; everything else asks
   * the PC to act and waits for contact.
   * @param {Element} control
   */
  function onlyLooks(control) {
    return control.matches('[role="tab"], [data-view], input[type="search"], a:not(.acts)');
  }

  /** Refuses, before any handler sees it, a tap that would act while the PC is gone. @param {Event} event */
  function guard(event) {
    if (Feed.reachable() || byId('appScreen').hidden || !(event.target instanceof Element)) return;
    const control = event.target.closest('button, input, a, label');
    if (!control || onlyLooks(control)) return;
    const input = control instanceof HTMLLabelElement ? control.control : control;
    if (input && input !== control && onlyLooks(input)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    Notice.show(REFUSED, true);
  }

  function wire() {
    Feed.onUnreachable(lose);
    Feed.onReconnect(regain);
    document.addEventListener('click', guard, true);
  }

  return { wire };
})();
