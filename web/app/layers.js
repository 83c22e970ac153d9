// @ts-check
// Full-screen layers over the app (the rune page dialog, the alerts panel):
// while one is open the app behind it takes no taps or focus, and closing
// the last one gives focus back to what opened the first.
import { Dom } from './dom.js';

export const Layers = (() => {
  /** @type {HTMLElement[]} */
  const open = [];
  /** @type {Map<HTMLElement, Element | null>} */
  const openers = new Map();

  /** @param {HTMLElement} layer */
  function show(layer) {
    if (!open.includes(layer)) {
      open.push(layer);
      openers.set(layer, document.activeElement);
    }
    Dom.show(layer, true);
    layer.scrollTop = 0;
    Dom.byId('appScreen').inert = true;
    Dom.setClass(document.documentElement, 'layer-open', true);
    /** @type {HTMLElement | null} */ (layer.querySelector('[tabindex="-1"]'))?.focus({ preventScroll: true });
  }

  /** @param {HTMLElement} layer */
  function close(layer) {
    Dom.show(layer, false);
    const index = open.indexOf(layer);
    if (index < 0) return;
    open.splice(index, 1);
    const opener = openers.get(layer);
    openers.delete(layer);
    if (open.length > 0) return;
    Dom.byId('appScreen').inert = false;
    Dom.setClass(document.documentElement, 'layer-open', false);
    if (opener instanceof HTMLElement && opener.isConnected) opener.focus({ preventScroll: true });
  }

  function closeAll() {
    for (const layer of [...open]) close(layer);
  }

  return { open: show, close, closeAll };
})();
