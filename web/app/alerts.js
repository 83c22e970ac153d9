// @ts-check
// The alerts panel: the three alert switches, the private ntfy topic with
// help to subscribe to it, a test alert and a new topic. It keeps nothing of
// its own: every answer of the server repaints it.
import { Api } from './api.js';
import { Dom } from './dom.js';
import { Layers } from './layers.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const Alerts = (() => {
  const { text } = Read;
  const { byId, setText, setAttr, make } = Dom;

  /** After this long with the page still in view, no app took the ntfy link. */
  const NTFY_OPEN_CHECK_MS = 1500;

  /** Each switch and the one key it sends. */
  const ALERT_SWITCHES = [
    { key: 'match', id: 'alertMatch' },
    { key: 'ban', id: 'alertBan' },
    { key: 'pick', id: 'alertPick' },
  ];

  /** @param {string} id */
  function switchInput(id) {
    return /** @type {HTMLInputElement} */ (byId(id));
  }

  /** @param {Json} view */
  function paintAlerts(view) {
    for (const { key, id } of ALERT_SWITCHES) switchInput(id).checked = view[key] === true;
    setText(byId('alertTopic'), text(view.topic));
    const server = text(view.server);
    setText(byId('alertServer'), server);
    // ntfy subscribes on its own server unless told otherwise.
    setText(byId('serverStep'), server.replace(/\/+$/, '') === 'https://ntfy.sh'
      ? '(Leave the server as is.)'
      : 'Turn on "Use another server" and enter ' + server + '.');
    const link = text(view.link);
    // The link is only ever the ntfy app's own kind of address.
    setAttr(byId('openNtfy'), 'href', link.startsWith('ntfy://') ? link : null);
  }

  /** The history entry the open panel stands on, so the phone's back gesture closes it. */
  const HISTORY_MARK = 'alerts';

  function isOpen() {
    return !byId('alertsPanel').hidden;
  }

  async function openAlerts() {
    if (isOpen()) return;
    Layers.open(byId('alertsPanel'));
    setAttr(byId('alertsButton'), 'aria-expanded', 'true');
    askNewTopic(false);
    if (window.history.state?.panel !== HISTORY_MARK) window.history.pushState({ panel: HISTORY_MARK }, '');
    try {
      paintAlerts(await Api.request('/api/notify'));
    } catch (error) {
      Notice.failure(error);
    }
  }

  /** Closes the panel, stepping back off its history entry when it is still on one. */
  function closeAlerts() {
    if (window.history.state?.panel === HISTORY_MARK) window.history.back();
    else hidePanel();
  }

  function hidePanel() {
    if (!isOpen()) return;
    Layers.close(byId('alertsPanel'));
    setAttr(byId('alertsButton'), 'aria-expanded', 'false');
  }

  /** @param {KeyboardEvent} event */
  function closeOnEscape(event) {
    if (event.key !== 'Escape' || !isOpen()) return;
    event.preventDefault();
    closeAlerts();
  }

  /** A new topic silently cuts off the one ntfy follows: ask first. @param {boolean} asking */
  function askNewTopic(asking) {
    Dom.show(byId('newTopicConfirm'), asking);
    setAttr(byId('newTopic'), 'aria-expanded', String(asking));
    if (asking) byId('newTopicConfirm').scrollIntoView({ block: 'nearest' });
  }

  /** @param {string} key @param {HTMLInputElement} input */
  async function changeAlertSwitch(key, input) {
    const on = input.checked;
    try {
      paintAlerts(await Api.request('/api/notify', { [key]: on }));
    } catch (error) {
      Notice.failure(error);
      input.checked = !on;
    }
  }

  /** Copies through a read-only field made for the moment, which works where the clipboard API is missing. */
  function copyTopic() {
    const field = make('textarea', 'copy-field');
    field.value = byId('alertTopic').textContent ?? '';
    field.readOnly = true;
    field.setAttribute('aria-hidden', 'true');
    field.tabIndex = -1;
    document.body.append(field);
    let copied = false;
    try {
      field.select();
      field.setSelectionRange(0, field.value.length);
      copied = document.execCommand('copy');
    } catch {
      copied = false;
    } finally {
      field.remove();
    }
    if (copied) Notice.show('Topic copied. Paste it in ntfy.');
    else Notice.show('Press and hold the topic, then tap Copy.', true);
  }

  /** A tap on the topic selects all of it, ready to copy by hand. */
  function selectTopic() {
    const selection = window.getSelection();
    if (!selection) return;
    const range = document.createRange();
    range.selectNodeContents(byId('alertTopic'));
    selection.removeAllRanges();
    selection.addRange(range);
  }

  function checkNtfyOpened() {
    window.setTimeout(() => {
      if (document.visibilityState === 'visible') Notice.show('Nothing opened? Install ntfy first, or use Copy topic.', true);
    }, NTFY_OPEN_CHECK_MS);
  }

  async function sendTestAlert() {
    try {
      await Api.request('/api/notify/test', {});
      Notice.show('Test alert sent');
    } catch (error) {
      Notice.failure(error);
    }
  }

  async function makeNewTopic() {
    askNewTopic(false);
    try {
      paintAlerts(await Api.request('/api/notify/reset', {}));
      Notice.show('New topic made. Subscribe to it in ntfy.');
    } catch (error) {
      Notice.failure(error);
    }
  }

  function wire() {
    byId('alertsButton').addEventListener('click', openAlerts);
    byId('alertsClose').addEventListener('click', closeAlerts);
    for (const { key, id } of ALERT_SWITCHES) {
      const input = switchInput(id);
      input.addEventListener('change', () => changeAlertSwitch(key, input));
    }
    byId('alertTopic').addEventListener('click', selectTopic);
    byId('copyTopic').addEventListener('click', copyTopic);
    byId('openNtfy').addEventListener('click', checkNtfyOpened);
    byId('testAlert').addEventListener('click', sendTestAlert);
    byId('newTopic').addEventListener('click', () => askNewTopic(true));
    byId('newTopicYes').addEventListener('click', makeNewTopic);
    byId('newTopicNo').addEventListener('click', () => {
      askNewTopic(false);
      byId('newTopic').focus();
    });
    document.addEventListener('keydown', closeOnEscape);
    // A reload keeps the entry of a panel that is now closed: leave it as a plain one.
    if (window.history.state?.panel === HISTORY_MARK) window.history.replaceState(null, '');
    // The back gesture (or a tap on Close) leaves the panel's history entry.
    window.addEventListener('popstate', hidePanel);
  }

  return { wire };
})();
