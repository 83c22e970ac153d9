// @ts-check
// The tab row of the champion-select screen. Each tool adds its own tab; the
// first one added is open at start, and the row shows once there is a choice.
'use strict';

const Tabs = (() => {
  /** @type {Array<{key: string, button: HTMLButtonElement, panel: HTMLElement, onOpen: () => void}>} */
  const tabs = [];

  /** @param {string} key */
  function open(key) {
    for (const tab of tabs) {
      const isOpen = tab.key === key;
      Dom.setClass(tab.button, 'open', isOpen);
      Dom.setAttr(tab.button, 'aria-selected', String(isOpen));
      Dom.show(tab.panel, isOpen);
      if (isOpen) tab.onOpen();
    }
  }

  /** @param {string} key @param {string} label @param {HTMLElement} panel @param {() => void} [onOpen] */
  function add(key, label, panel, onOpen = () => {}) {
    const button = Dom.make('button', 'tab', label);
    button.type = 'button';
    button.setAttribute('role', 'tab');
    button.addEventListener('click', () => open(key));
    Dom.byId('tabRow').append(button);
    tabs.push({ key, button, panel, onOpen });
    Dom.show(Dom.byId('tabRow'), tabs.length > 1);
    if (tabs.length === 1) open(key);
    else Dom.show(panel, false);
  }

  return { add };
})();
