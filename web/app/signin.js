// @ts-check
// Signing in: the PIN screen, the PIN from a connect link ("#pin=") or from
// the last visit, and what a refused PIN does.
import { Api } from './api.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Layers } from './layers.js';
import { PhoneStorage } from './phone_storage.js';

export const SignIn = (() => {
  const { byId, setText, show } = Dom;
  /** The PIN taken from the "#pin=" link on this open, if any. */
  let linkPin = '';
  /**
   * The PIN this phone had stored when a link brought another: it stays
   * stored until the link's PIN is taken, and comes back if it is refused.
   */
  let storedPin = '';

  /** @param {string} message */
  function showPinScreen(message) {
    Layers.closeAll();
    show(byId('appScreen'), false);
    show(byId('pinScreen'), true);
    setText(byId('pinError'), message);
    const input = /** @type {HTMLInputElement} */ (byId('pinInput'));
    // Wrong digits left in the box would only be sent again.
    if (message !== '') input.value = '';
    input.focus();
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
      linkPin = '';
      if (storedPin !== '' && storedPin !== pin) {
        // The PIN stored before the link may well still work.
        Api.setPin(storedPin);
        storedPin = '';
        start();
        return;
      }
    }
    showPinScreen(status === 401 ? 'Wrong PIN' : error || 'Too many wrong PINs. Wait a few minutes.');
  }

  /**
   * A PIN the phone can send: 1 to 64 printable ASCII characters, as a
   * request header carries nothing else safely. @param {string} pin
   */
  function sendable(pin) {
    return /^[\x20-\x7e]{1,64}$/.test(pin);
  }

  function readLinkPin() {
    const match = /(?:^#|&)pin=([^&]*)/.exec(window.location.hash);
    if (!match) return;
    let pin = '';
    try {
      pin = decodeURIComponent(match[1]);
    } catch {
      return;  // a broken link: ask for the PIN
    }
    if (!sendable(pin) || pin === PhoneStorage.get('pinRefused')) return;
    linkPin = pin;
    storedPin = Api.pin();
    Api.setPin(pin);
    // Stored once the PC takes it: a refused link never replaces a PIN that works.
    if (storedPin === '') PhoneStorage.set('benchpin', pin);
  }

  /** The first state proves the PIN: a link's PIN is kept from then on. */
  function confirm() {
    if (linkPin === '' || Api.pin() !== linkPin) return;
    PhoneStorage.set('benchpin', linkPin);
    storedPin = '';
  }

  /** @param {SubmitEvent} event */
  function submit(event) {
    event.preventDefault();
    const pin = /** @type {HTMLInputElement} */ (byId('pinInput')).value.trim();
    if (!sendable(pin)) {
      setText(byId('pinError'), pin === '' ? 'Enter the PIN' : 'A PIN has only plain letters, digits and symbols');
      return;
    }
    Api.setPin(pin);
    PhoneStorage.set('benchpin', pin);
    if (pin === PhoneStorage.get('pinRefused')) PhoneStorage.remove('pinRefused');
    start();
  }

  /** Most PINs are digits and get the number pad; a PIN edited by hand may hold letters. */
  function offerLetters() {
    const input = /** @type {HTMLInputElement} */ (byId('pinInput'));
    input.inputMode = 'text';
    input.type = 'text';
    show(byId('pinLetters'), false);
    input.focus();
  }

  function wire() {
    Api.onPinRefused(refuse);
    Feed.onState(confirm);
    byId('pinForm').addEventListener('submit', submit);
    byId('pinLetters').addEventListener('click', offerLetters);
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
