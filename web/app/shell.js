// @ts-check
// The app's frame: PIN entry, the request function every screen uses, the
// notice line, polling the state, the sections for each game-flow phase, the
// countdown, the update banner and the auto-accept switch. The screens of
// champion select and later tools plug in through `on` and `addTab`.
'use strict';

/** @typedef {{id: number, name: string, img: string}} Champion */
/** @typedef {{id: number, key: string, name: string}} Spell */
/** @typedef {{ms: number, total: number, at: number}} CountdownBase */
/** @typedef {Record<string, unknown>} Json */

const CDN_BASE = 'https://ddragon.leagueoflegends.com';
const POLL_MS = 1500;
const POLL_GIVE_UP_MS = 10000;
const TICK_MS = 250;
const TOAST_MS = 2600;

/** @type {Record<string, string>} */
const PHASE_LABELS = {
  None: 'Idle',
  Lobby: 'In lobby',
  Matchmaking: 'In queue',
  ReadyCheck: 'Match found',
  ChampSelect: 'Champion select',
  GameStart: 'Game starting',
  InProgress: 'In game',
  WaitingForStats: 'Post game',
  PreEndOfGame: 'Post game',
  EndOfGame: 'Post game',
  Reconnect: 'Reconnect',
  Offline: 'Offline',
};

// ---- Reading values from the server defensively ----

/** @param {unknown} value */
function toInt(value) {
  return typeof value === 'number' && Number.isFinite(value) ? Math.trunc(value) : 0;
}
/** @param {unknown} value */
function text(value) {
  return typeof value === 'string' ? value : '';
}
/** @param {unknown} value @returns {unknown[]} */
function list(value) {
  return Array.isArray(value) ? value : [];
}
/** @param {unknown} value @returns {Json | null} */
function object(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? /** @type {Json} */ (value) : null;
}

// ---- Changing the page only where something changed ----

/** @param {string} id */
function byId(id) {
  const element = document.getElementById(id);
  if (!element) throw new Error('missing #' + id);
  return element;
}
/** @param {Element} element @param {string} value */
function setText(element, value) {
  if (element.textContent !== value) element.textContent = value;
}
/** @param {HTMLElement} element @param {boolean} visible */
function show(element, visible) {
  if (element.hidden === visible) element.hidden = !visible;
}
/** @param {Element} element @param {string} name @param {boolean} on */
function setClass(element, name, on) {
  element.classList.toggle(name, on);
}
/** @param {Element} element @param {string} name @param {string | null} value null removes it */
function setAttr(element, name, value) {
  if (element.getAttribute(name) === value) return;
  if (value === null) element.removeAttribute(name);
  else element.setAttribute(name, value);
}
/** @param {HTMLImageElement} image @param {string} url empty hides the image */
function setImage(image, url) {
  if (url && image.getAttribute('src') !== url) image.src = url;
  show(image, url !== '');
}
/**
 * Makes `nodes` the container's children in that order, moving only the ones
 * out of place, so a kept button keeps its focus.
 * @param {Element} container @param {Node[]} nodes
 */
function placeChildren(container, nodes) {
  nodes.forEach((node, index) => {
    const here = container.childNodes[index];
    if (here !== node) container.insertBefore(node, here ?? null);
  });
  while (container.childNodes.length > nodes.length) container.lastChild?.remove();
}
/**
 * @template {keyof HTMLElementTagNameMap} K
 * @param {K} tag @param {string} [className] @param {string} [content]
 * @returns {HTMLElementTagNameMap[K]}
 */
function make(tag, className, content) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (content !== undefined) element.textContent = content;
  return element;
}

// ---- Phone storage: private browsing may refuse every use of it ----

const storage = {
  /** @param {string} key */
  get(key) {
    try { return window.localStorage.getItem(key); } catch { return null; }
  },
  /** @param {string} key @param {string} value */
  set(key, value) {
    try { window.localStorage.setItem(key, value); } catch { /* not remembered */ }
  },
  /** @param {string} key */
  remove(key) {
    try { window.localStorage.removeItem(key); } catch { /* not remembered */ }
  },
};

// ---- Page state ----

const page = {
  pin: '',
  /** The PIN taken from the "#pin=" link on this open, if any. */
  linkPin: '',
  /** @type {Champion[]} */
  champions: [],
  /** @type {Map<number, Champion>} */
  championsById: new Map(),
  ddragonVersion: '',
  /** @type {Spell[]} */
  spells: [],
  /** @type {Json | null} */
  summary: null,
  selected: 0,
  /** @type {CountdownBase | null} */
  countdown: null,
  /** @type {number | undefined} */
  pollTimer: undefined,
  polling: false,
  autoBusy: false,
  /** @type {number | undefined} */
  toastTimer: undefined,
  /** The update version on show, and the one dismissed on this open (kept even without storage). */
  updateShown: '',
  updateDismissed: '',
};

// ---- Screens plug in here ----

/** @type {Map<string, Array<(value: any) => void>>} */
const listeners = new Map();
/**
 * Events: "catalogue" (the champion list arrived), "spells" (the spell list
 * arrived), "summary" (a state carried a champion-select summary),
 * "summary-tools" (the champion-select screen repaints the tools' parts of a
 * summary, between its lock button and its board), "leave" (a state outside
 * champion select).
 * @param {string} event @param {(value: any) => void} handler
 */
function on(event, handler) {
  const handlers = listeners.get(event) ?? [];
  handlers.push(handler);
  listeners.set(event, handlers);
}
/** @param {string} event @param {unknown} [value] */
function emit(event, value) {
  for (const handler of listeners.get(event) ?? []) handler(value);
}

/** @type {Array<{key: string, button: HTMLButtonElement, panel: HTMLElement, onOpen: () => void}>} */
const tabs = [];
/**
 * Adds a tab to the champion-select tab row; the first one added is open at start.
 * The row shows once there is more than one tab to choose from.
 * @param {string} key @param {string} label @param {HTMLElement} panel @param {() => void} [onOpen]
 */
function addTab(key, label, panel, onOpen = () => {}) {
  const button = make('button', 'tab', label);
  button.type = 'button';
  button.setAttribute('role', 'tab');
  button.addEventListener('click', () => openTab(key));
  byId('tabRow').append(button);
  tabs.push({ key, button, panel, onOpen });
  show(byId('tabRow'), tabs.length > 1);
  if (tabs.length === 1) openTab(key);
  else show(panel, false);
}
/** @param {string} key */
function openTab(key) {
  for (const tab of tabs) {
    const open = tab.key === key;
    setClass(tab.button, 'open', open);
    setAttr(tab.button, 'aria-selected', String(open));
    show(tab.panel, open);
    if (open) tab.onOpen();
  }
}

// ---- Full-screen layers: the rune page dialog and the alerts panel ----

/** @type {HTMLElement[]} */
const openLayers = [];
/** @type {Map<HTMLElement, Element | null>} */
const layerOpeners = new Map();

/** Shows a layer over the app; the app behind it takes no taps or focus. @param {HTMLElement} layer */
function openLayer(layer) {
  if (!openLayers.includes(layer)) {
    openLayers.push(layer);
    layerOpeners.set(layer, document.activeElement);
  }
  show(layer, true);
  layer.scrollTop = 0;
  byId('appScreen').inert = true;
  setClass(document.documentElement, 'layer-open', true);
  /** @type {HTMLElement | null} */ (layer.querySelector('[tabindex="-1"]'))?.focus({ preventScroll: true });
}
/** @param {HTMLElement} layer */
function closeLayer(layer) {
  show(layer, false);
  const index = openLayers.indexOf(layer);
  if (index < 0) return;
  openLayers.splice(index, 1);
  const opener = layerOpeners.get(layer);
  layerOpeners.delete(layer);
  if (openLayers.length > 0) return;
  byId('appScreen').inert = false;
  setClass(document.documentElement, 'layer-open', false);
  if (opener instanceof HTMLElement && opener.isConnected) opener.focus({ preventScroll: true });
}

// ---- The request function ----

class ApiFailure extends Error {
  /** @param {string} message @param {boolean} [needsPage] @param {unknown[]} [pages] */
  constructor(message, needsPage = false, pages = []) {
    super(message);
    this.needsPage = needsPage;
    this.pages = pages;
  }
}

/** True for the failure that `api` has already handled by showing the PIN screen. @param {unknown} error */
function isPinFailure(error) {
  return error instanceof ApiFailure && error.message === 'pin';
}
/** @param {unknown} error */
function messageOf(error) {
  return error instanceof Error && error.message ? error.message : String(error);
}

/**
 * Sends one request to the PC: GET without a body, POST with one.
 * @param {string} path @param {unknown} [body] @param {AbortSignal} [signal]
 * @returns {Promise<Json>}
 */
async function api(path, body, signal) {
  const sentPin = page.pin;
  /** @type {RequestInit} */
  const request = {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'X-Pin': sentPin, 'Content-Type': 'application/json' },
    signal,
  };
  if (body !== undefined) request.body = JSON.stringify(body);
  const response = await fetch(path, request);
  /** @type {Json} */
  let answer = {};
  try {
    answer = object(await response.json()) ?? {};
  } catch (error) {
    if (signal?.aborted) throw error;
  }
  if (response.status === 401 || response.status === 429) {
    // A refusal of a PIN that has since been replaced says nothing about the new one.
    if (sentPin === page.pin) refusePin(sentPin, response.status, text(answer.error));
    throw new ApiFailure('pin');
  }
  if (response.status < 200 || response.status > 299) {
    throw new ApiFailure(text(answer.error) || 'Error ' + response.status, answer.needsPage === true,
      list(answer.pages));
  }
  return answer;
}

/** @param {string} pin @param {number} status @param {string} error */
function refusePin(pin, status, error) {
  stopPolling();
  if (status === 401 && pin !== '' && pin === page.linkPin) {
    // The link (or a home-screen shortcut made from it) holds an old PIN: never take it again.
    storage.set('pinRefused', pin);
  }
  showPinScreen(status === 401 ? 'Wrong PIN' : error || 'Too many wrong PINs. Wait a few minutes.');
}

// ---- Notice line ----

/** @param {string} message @param {boolean} [isError] */
function toast(message, isError = false) {
  const element = byId('toast');
  setText(element, message);
  setClass(element, 'error', isError);
  setClass(element, 'show', true);
  window.clearTimeout(page.toastTimer);
  page.toastTimer = window.setTimeout(() => setClass(element, 'show', false), TOAST_MS);
}

/** Shows a failed request's message, except for the PIN refusal that is already on screen. @param {unknown} error */
function toastFailure(error) {
  if (!isPinFailure(error)) toast(messageOf(error), true);
}

// ---- PIN screen and start ----

/** @param {string} message */
function showPinScreen(message) {
  for (const layer of [...openLayers]) closeLayer(layer);
  show(byId('appScreen'), false);
  show(byId('pinScreen'), true);
  setText(byId('pinError'), message);
}

function stopPolling() {
  window.clearInterval(page.pollTimer);
  page.pollTimer = undefined;
}

/**
 * Takes the catalogue answer: the champion list only when it is not empty
 * (the grid is built once, from the first such list), the spells when present.
 * @param {Json} answer
 */
function takeCatalogue(answer) {
  const champions = list(answer.champions).map(object).filter((c) => c !== null)
    .map((c) => ({ id: toInt(c.id), name: text(c.name), img: text(c.img) }));
  if (champions.length > 0 && page.champions.length === 0) {
    page.champions = champions;
    page.championsById = new Map(champions.map((c) => [c.id, c]));
    page.ddragonVersion = text(answer.ver);
    emit('catalogue', champions);
  }
  takeSpells(answer.spells);
}

/** @param {unknown} value */
function takeSpells(value) {
  const spells = list(value).map(object).filter((s) => s !== null)
    .map((s) => ({ id: toInt(s.id), key: text(s.key), name: text(s.name) }));
  if (spells.length > 0 && page.spells.length === 0) {
    page.spells = spells;
    emit('spells', spells);
  }
}

/**
 * Runs `work` with a signal that gives up after ten seconds, so one hung
 * request cannot hold back every poll after it.
 * @template T @param {(signal: AbortSignal) => Promise<T>} work @returns {Promise<T>}
 */
async function withDeadline(work) {
  const controller = new AbortController();
  const timer = window.setTimeout(() => controller.abort(), POLL_GIVE_UP_MS);
  try {
    return await work(controller.signal);
  } finally {
    window.clearTimeout(timer);
  }
}

async function start() {
  show(byId('pinScreen'), false);
  show(byId('appScreen'), true);
  try {
    takeCatalogue(await withDeadline((signal) => api('/api/champions', undefined, signal)));
  } catch (error) {
    if (isPinFailure(error)) return;
  }
  poll();
  if (page.pollTimer === undefined) page.pollTimer = window.setInterval(poll, POLL_MS);
}

async function poll() {
  if (page.polling) return;
  page.polling = true;
  try {
    await withDeadline(async (signal) => {
      if (page.champions.length === 0) {
        try {
          takeCatalogue(await api('/api/champions', undefined, signal));
        } catch (error) {
          if (isPinFailure(error) || signal.aborted) throw error;
        }
      }
      renderState(await api('/api/state', undefined, signal));
    });
  } catch (error) {
    if (!isPinFailure(error)) {
      setClass(byId('statusDot'), 'on', false);
      setText(byId('phaseLabel'), 'Cannot reach your PC');
    }
  } finally {
    page.polling = false;
  }
}

// ---- Rendering a state ----

/** @param {string} phase */
function phaseLabel(phase) {
  return Object.hasOwn(PHASE_LABELS, phase) ? PHASE_LABELS[phase] : phase;
}

/** @param {Json} state */
function renderState(state) {
  const connected = state.connected === true;
  const phase = text(state.phase);
  setClass(byId('statusDot'), 'on', connected);
  setText(byId('phaseLabel'), connected ? phaseLabel(phase) : 'League not open');
  const autoSwitch = /** @type {HTMLInputElement} */ (byId('autoSwitch'));
  if (!page.autoBusy) autoSwitch.checked = state.autoAccept === true;
  takeSpells(state.spells);

  const screen = connected ? phase : 'Offline';
  const sections = {
    closedCard: screen === 'Offline',
    readySection: screen === 'ReadyCheck',
    champSection: screen === 'ChampSelect',
  };
  show(byId('closedCard'), sections.closedCard);
  show(byId('readySection'), sections.readySection);
  show(byId('champSection'), sections.champSection);
  show(byId('waitingCard'), !sections.closedCard && !sections.readySection && !sections.champSection);
  setText(byId('waitingTitle'), phaseLabel(screen));
  setText(byId('waitingText'), screen === 'InProgress'
    ? 'You are in a game. Controls come back at the next champion select.'
    : 'Queue up on your PC. When a match is found, the Accept button appears here.');

  if (screen !== 'ChampSelect') {
    page.selected = 0;
    page.summary = null;
    page.countdown = null;
    emit('leave');
  }
  if (screen === 'ReadyCheck') paintReadyCheck(object(state.readyCheck));
  const summary = object(state.champSelect);
  if (screen === 'ChampSelect' && summary) emit('summary', summary);

  paintUpdate(object(state.update));
  paintFeedback(text(state.version));
}

/** @param {Json | null} readyCheck */
function paintReadyCheck(readyCheck) {
  const accepted = readyCheck?.response === 'Accepted';
  const button = /** @type {HTMLButtonElement} */ (byId('acceptButton'));
  setText(button, accepted ? 'ACCEPTED' : 'ACCEPT MATCH');
  setClass(button, 'accepted', accepted);
  button.disabled = accepted;
  setText(byId('acceptNote'), accepted ? 'Waiting for the other players' : 'Tap to accept');
  page.countdown = null;
  setText(byId('countdown'), '');
}

/** @param {Json | null} update */
function paintUpdate(update) {
  const version = text(update?.version);
  const dismissed = storage.get('updDismissed') ?? page.updateDismissed;
  const visible = update?.available === true && version !== dismissed;
  if (visible) {
    page.updateShown = version;
    setText(byId('updateVersion'), version);
  }
  show(byId('updateBanner'), visible);
}

/** @param {string} version */
function paintFeedback(version) {
  if (!version) return;
  const link = /** @type {HTMLAnchorElement} */ (byId('feedbackLink'));
  const href = 'mailto:support@pickwire.app?subject=' + encodeURIComponent('Pickwire feedback (v' + version + ')');
  if (link.href !== href) link.href = href;
}

// ---- Countdown ----

/** Sets the countdown from a timer reading taken now. @param {number} msLeft @param {number} totalMs */
function setCountdown(msLeft, totalMs) {
  page.countdown = { ms: msLeft, total: totalMs, at: performance.now() };
}

let barWidth = '';
function tick() {
  const pill = byId('countdown');
  const bar = byId('progressBar');
  const base = page.countdown;
  let width = '0%';
  if (!base) {
    if (!byId('readySection').hidden) return;
    setText(pill, '');
    setClass(pill, 'warn', false);
    setClass(bar, 'warn', false);
  } else {
    const left = Math.max(0, base.ms - (performance.now() - base.at));
    const seconds = Math.ceil(left / 1000);
    setText(pill, seconds >= 60
      ? Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0')
      : seconds + 's');
    setClass(pill, 'warn', seconds <= 10);
    setClass(bar, 'warn', seconds <= 10);
    width = base.total > 0 ? Math.min(100, (left / base.total) * 100).toFixed(2) + '%' : '0%';
  }
  if (width !== barWidth) {
    barWidth = width;
    bar.style.width = width;
  }
}

// ---- Opening the page ----

function readLinkPin() {
  const match = /pin=(\d+)/.exec(window.location.hash);
  if (!match || match[1] === storage.get('pinRefused')) return;
  page.linkPin = match[1];
  page.pin = match[1];
  storage.set('benchpin', match[1]);
}

function wireShell() {
  byId('pinForm').addEventListener('submit', (event) => {
    event.preventDefault();
    const input = /** @type {HTMLInputElement} */ (byId('pinInput'));
    page.pin = input.value.trim();
    storage.set('benchpin', page.pin);
    if (page.pin === storage.get('pinRefused')) storage.remove('pinRefused');
    start();
  });

  byId('acceptButton').addEventListener('click', async () => {
    try {
      await api('/api/accept', {});
      toast('Accepted');
    } catch (error) {
      toastFailure(error);
    }
    poll();
  });

  const autoSwitch = /** @type {HTMLInputElement} */ (byId('autoSwitch'));
  autoSwitch.addEventListener('change', async () => {
    const enabled = autoSwitch.checked;
    page.autoBusy = true;
    try {
      await api('/api/auto', { enabled });
    } catch (error) {
      toastFailure(error);
      autoSwitch.checked = !enabled;
    } finally {
      page.autoBusy = false;
    }
  });

  byId('updateDismiss').addEventListener('click', () => {
    page.updateDismissed = page.updateShown;
    storage.set('updDismissed', page.updateShown);
    show(byId('updateBanner'), false);
  });
}

function openPage() {
  page.pin = storage.get('benchpin') ?? '';
  readLinkPin();
  wireShell();
  window.setInterval(tick, TICK_MS);
  // The screens' scripts run after this one; start once they have plugged in.
  window.addEventListener('DOMContentLoaded', () => {
    if (page.pin === '') showPinScreen('');
    else start();
  });
}

openPage();
