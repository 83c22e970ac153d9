// @ts-check
// Writing a rune page to the client, and the dialog that asks which saved
// page may be overwritten when the client has no room for another.
import { Api } from './api.js';
import { Dom } from './dom.js';
import { Layers } from './layers.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
import { RuneCatalogue } from './rune_catalogue.js';
import { Signal } from './signal.js';
/** @typedef {import('./read.js').Json} Json */
/** @typedef {{id: number, name: string, details?: string}} PageChoice */

export const RuneWriter = (() => {
  const { toInt, text, object } = Read;
  const { byId, show, setClass, make } = Dom;

  /** Told the request's path after a page was written. @type {import('./signal.js').Listeners<string>} */
  const written = Signal.create();
  /** The request that waits for the player's choice of a page to overwrite. */
  /** @type {{path: string, body: Json, chosen: PageChoice | null} | null} */
  let dialog = null;

  /** @param {string} path @param {Json} body */
  async function send(path, body) {
    try {
      const answer = await Api.request(path, body);
      Notice.show(text(answer.message) || 'Runes applied');
      written.tell(path);
    } catch (error) {
      if (error instanceof Api.Failure && error.needsPage) openPageDialog(path, body, error.pages);
      else Notice.failure(error);
    }
  }

  /** @param {string} path @param {Json} body @param {unknown[]} pages */
  function openPageDialog(path, body, pages) {
    const choices = pages.map(object).filter((p) => p !== null).map((p) => ({ id: toInt(p.id),
      name: RuneCatalogue.pageName(p), details: RuneCatalogue.pageSummary(toInt(p.keystone), toInt(p.primary), toInt(p.sub)) }));
    if (choices.length === 0) {
      Notice.show('Your rune pages are full. Delete one in the League client and try again.', true);
      return;
    }
    dialog = { path, body, chosen: null };
    byId('pageChoices').replaceChildren(...choices.map((choice) => {
      // The keystone and trees tell which page is given up.
      const button = make('button', 'row-button');
      button.append(RuneCatalogue.pageWords(choice.name, choice.details));
      button.type = 'button';
      button.addEventListener('click', () => choosePage(choice, button));
      return button;
    }));
    show(byId('pageConfirm'), false);
    Layers.open(byId('pageDialog'));
  }

  /** @param {PageChoice} choice @param {HTMLButtonElement} button */
  function choosePage(choice, button) {
    if (!dialog) return;
    dialog.chosen = choice;
    for (const row of byId('pageChoices').children) setClass(row, 'chosen', row === button);
    byId('pageConfirmText').replaceChildren('Overwrite ', make('strong', '', choice.name),
      '? The runes saved on it will be lost.');
    const confirm = byId('pageConfirm');
    show(confirm, true);
    confirm.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
  }

  function unchoosePage() {
    if (dialog) dialog.chosen = null;
    for (const row of byId('pageChoices').children) setClass(row, 'chosen', false);
    show(byId('pageConfirm'), false);
  }

  function overwriteChosenPage() {
    const waiting = dialog;
    if (!waiting?.chosen) return;
    closePageDialog();
    send(waiting.path, { ...waiting.body, replaceId: waiting.chosen.id });
  }

  function closePageDialog() {
    dialog = null;
    Layers.close(byId('pageDialog'));
  }

  function wire() {
    byId('pageOverwrite').addEventListener('click', overwriteChosenPage);
    byId('pageBack').addEventListener('click', unchoosePage);
    byId('pageCancel').addEventListener('click', closePageDialog);
  }

  return { send, onWritten: written.listen, wire };
})();
