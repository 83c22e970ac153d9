// @ts-check
// The tab row of the champion-select screen. Each tool adds its own tab; the
// first one added is open at start, and the row shows once there is a choice.
// A tab list with its panels, as screen readers expect: the open tab is the
// one in the focus order, and the arrow keys move between tabs.
import { Dom } from './dom.js';

export const Tabs = (() => {
  /** @type {Array<{key: string, button: HTMLButtonElement, panel: HTMLElement, onOpen: () => void}>} */
  const tabs = [];

  /** @param {string} key */
  function open(key) {
    for (const tab of tabs) {
      const isOpen = tab.key === key;
      Dom.setClass(tab.button, 'open', isOpen);
      Dom.setAttr(tab.button, 'aria-selected', String(isOpen));
      tab.button.tabIndex = isOpen ? 0 : -1;
      Dom.show(tab.panel, isOpen);
      if (isOpen) tab.onOpen();
    }
  }

  /** @param {KeyboardEvent} event @param {number} index */
  function moveFocus(event, index) {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const next = tabs[(index + step + tabs.length) % tabs.length];
    open(next.key);
    next.button.focus();
  }

  /** @param {string} key @param {string} label @param {HTMLElement} panel @param {() => void} [onOpen] */
  function add(key, label, panel, onOpen = () => {}) {
    const button = Dom.make('button', 'tab', label);
    button.type = 'button';
    button.id = 'tab-' + key;
    button.setAttribute('role', 'tab');
    button.setAttribute('aria-controls', panel.id);
    panel.setAttribute('role', 'tabpanel');
    panel.setAttribute('aria-labelledby', button.id);
    const index = tabs.length;
    button.addEventListener('click', () => open(key));
    button.addEventListener('keydown', (event) => moveFocus(event, index));
    Dom.byId('tabRow').append(button);
    tabs.push({ key, button, panel, onOpen });
    Dom.show(Dom.byId('tabRow'), tabs.length > 1);
    if (tabs.length === 1) open(key);
    else {
      button.tabIndex = -1;
      Dom.setAttr(button, 'aria-selected', 'false');
      Dom.show(panel, false);
    }
  }

  return {
    add,
    /** Opens a tab, as a tap on it would. */
    open,
  };
})();
