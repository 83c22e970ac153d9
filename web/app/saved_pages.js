// @ts-check
// The player's saved rune pages, the active one marked; a tap makes a page
// the active one.
import { Api } from './api.js';
import { Dom } from './dom.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
import { RuneCatalogue } from './rune_catalogue.js';
/** @typedef {import('./read.js').Json} Json */

export const SavedPages = (() => {
  const { toInt, list, object } = Read;
  const { byId, make } = Dom;

  /** Answers of earlier loads of the list that arrive late are dropped. */
  let loads = 0;
  /** The list last painted, so an unchanged one is not painted again. */
  let paintedKey = '';

  async function load() {
    const thisLoad = ++loads;
    const area = byId('savedRunes');
    /** @type {Json} */
    let answer;
    try {
      answer = await Api.request('/api/runes');
    } catch (error) {
      if (thisLoad !== loads || Api.isPinFailure(error)) return;
      paintedKey = '';
      area.replaceChildren(make('p', 'muted', Api.messageOf(error)));
      return;
    }
    if (thisLoad !== loads) return;
    // The names of keystones and trees come from the catalogue; without it the names alone show.
    await RuneCatalogue.load().catch(() => null);
    if (thisLoad !== loads) return;
    const pages = list(answer.pages).map(object).filter((p) => p !== null)
      .map((p) => ({ id: toInt(p.id), name: RuneCatalogue.pageName(p), current: p.current === true,
        keystone: toInt(p.keystone),
        details: RuneCatalogue.pageSummary(toInt(p.keystone), toInt(p.primary), toInt(p.sub)) }));
    const key = JSON.stringify(pages);
    if (key === paintedKey) return;
    paintedKey = key;
    area.replaceChildren(...pages.map((runePage) => {
      const button = make('button', 'row-button');
      button.type = 'button';
      const icon = RuneCatalogue.runeIcon(RuneCatalogue.runeById(runePage.keystone), 'page-keystone');
      if (icon) button.append(icon);
      button.append(RuneCatalogue.pageWords(runePage.name, runePage.details));
      if (runePage.current) {
        button.classList.add('chosen');
        button.setAttribute('aria-current', 'true');
        button.append(make('span', 'badge', 'ACTIVE'));
      }
      button.addEventListener('click', () => select(runePage.id));
      return button;
    }));
  }

  /** @param {number} pageId */
  async function select(pageId) {
    try {
      await Api.request('/api/runes/select', { pageId });
    } catch (error) {
      Notice.failure(error);
      return;
    }
    Notice.show('Rune page set');
    load();
  }

  return { load };
})();
