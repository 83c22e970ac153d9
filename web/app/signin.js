// @ts-check
// Signing in: the PIN screen, the PIN from a connect link ("#pin=") or from
// the last visit, and what a refused PIN does.
'use strict';

const SignIn = (() => {
  const { byId, setText, show } = Dom;
  /** The PIN taken from the "#pin=" link on this open, if any. */
  let linkPin = '';

  /** @param {string} message */
  function showPinScreen(message) {
    Layers.closeAll();
    show(byId('appScreen'), false);
    show(byId('pinScreen'), true);
    setText(byId('pinError'), message);
  }

  function start() {
    show(byId('pinScreen'), false);
    show(byId('appScreen'), true);
    Feed.start();
  }

  /** @param {string} pin @param {number} status @param {string} error */
  function refuse(pin, status, error) {
    Feed.stop();
    if (status === 401 && pin !== '' && pin === linkPin) {
      // The link (or a home-screen shortcut made from it) holds an old PIN: never take it again.
      PhoneStorage.set('pinRefused', pin);
    }
    showPinScreen(status === 401 ? 'Wrong PIN' : error || 'Too many wrong PINs. Wait a few minutes.');
  }

  function readLinkPin() {
    const match = /pin=(\d+)/.exec(window.location.hash);
    if (!match || match[1] === PhoneStorage.get('pinRefused')) return;
    linkPin = match[1];
    Api.setPin(match[1]);
    PhoneStorage.set('benchpin', match[1]);
  }

  /** @param {SubmitEvent} event */
  function submit(event) {
    event.preventDefault();
    const pin = /** @type {HTMLInputElement} */ (byId('pinInput')).value.trim();
    Api.setPin(pin);
    PhoneStorage.set('benchpin', pin);
    if (pin === PhoneStorage.get('pinRefused')) PhoneStorage.remove('pinRefused');
    start();
  }

  function wire() {
    Api.onPinRefused(refuse);
    byId('pinForm').addEventListener('submit', submit);
  }

  /** Signs in with the PIN this phone has, or asks for one. */
  function open() {
    Api.setPin(PhoneStorage.get('benchpin') ?? '');
    readLinkPin();
    if (Api.pin() === '') showPinScreen('');
    else start();
  }

  return { wire, open };
})();
