// @ts-check
// League's recommended page for the player's champion and position, shown
// before it is applied, and asked again when either changes.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Read } from './read.js';
import { RuneCatalogue } from './rune_catalogue.js';
/** @typedef {import('./read.js').Json} Json */

export const RunePreview = (() => {
  const { toInt, text, list, object } = Read;
  const { byId, show, make } = Dom;

  /** Answers of earlier previews that arrive late are dropped. */
  let loads = 0;
  /** The player's champion and position the preview was asked for; a change asks again. */
  let askedFor = '';

  /** What the recommendation depends on, from the latest summary. */
  function keyOf() {
    const me = object(Feed.summary()?.me);
    return [toInt(me?.championId), toInt(me?.intent), text(me?.position)].join(':');
  }

  /** A new champion or position while the preview shows: ask again. @param {Json} summary */
  function followSummary(summary) {
    // League suggests runes for the champion the player will play: during a
    // ban that is known only once they hover one to play.
    const me = object(summary.me);
    const banning = object(summary.action)?.type === 'ban' && toInt(me?.championId) === 0 && toInt(me?.intent) === 0;
    /** @type {HTMLButtonElement} */ (byId('applyRecommended')).disabled = banning;
    show(byId('recommendedWhy'), banning);
    if (byId('recommendedRunes').hidden || byId('runesPanel').hidden) return;
    if (keyOf() !== askedFor) load();
  }

  async function load() {
    const thisLoad = ++loads;
    askedFor = keyOf();
    const area = byId('recommendedPreview');
    area.replaceChildren(make('p', 'muted', 'Looking up League\'s suggestion...'));
    /** @type {Json} */
    let answer;
    try {
      await RuneCatalogue.load().catch(() => null);
      answer = await Api.request('/api/runes/recommended');
    } catch (error) {
      if (thisLoad !== loads || Api.isPinFailure(error)) return;
      area.replaceChildren(make('p', 'muted', Api.messageOf(error)));
      return;
    }
    if (thisLoad !== loads) return;
    const perks = list(answer.perks).map(toInt);
    const keystone = RuneCatalogue.runeById(perks[0] ?? 0);
    const head = make('div', 'rune-preview-head');
    const icon = RuneCatalogue.runeIcon(keystone, 'page-keystone');
    if (icon) head.append(icon);
    head.append(make('span', '', 'For ' + Catalogue.championName(toInt(answer.championId)) + ': ' +
      RuneCatalogue.pageSummary(perks[0] ?? 0, toInt(answer.primary), toInt(answer.sub))));
    const runes = make('ul', 'rune-preview-list');
    runes.setAttribute('aria-label', 'Runes of the suggested page');
    runes.append(...perks.slice(1).map((id) => make('li', '', RuneCatalogue.runeById(id)?.name ?? 'Rune ' + id)));
    area.replaceChildren(head, runes);
  }

  return { load, followSummary };
})();
