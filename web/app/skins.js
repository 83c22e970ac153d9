// @ts-check
// The skin tab: the skins the player may use for the hovered or locked
// champion, each with its picture, the current one marked. A tap marks the
// skin at once and takes the mark back if the PC refuses it.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { ChampSelect } from './champselect.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
import { Tabs } from './tabs.js';
/** @typedef {import('./read.js').Json} Json */

/** @typedef {{id: number, button: HTMLButtonElement}} SkinRow */

export const Skins = (() => {
  const { toInt, text, list, object } = Read;
  const { byId, setClass, setAttr, make } = Dom;
  const PENDING_MS = 4000;

  /** @type {SkinRow[]} */
  let rows = [];
  /** Answers of earlier loads that arrive late are dropped. */
  let loads = 0;
  /**
   * The skin tapped here, shown as chosen until a summary reports it (or a
   * few seconds pass: the summary then has the last word).
   * @type {{id: number, until: number} | null}
   */
  let pending = null;

  function currentSkin() {
    const reported = toInt(object(Feed.summary()?.me)?.skinId);
    if (pending && (pending.id === reported || pending.until < performance.now())) pending = null;
    return pending ? pending.id : reported;
  }

  /** @param {number} id @param {string} name */
  function skinTile(id, name) {
    const button = make('button', 'skin-tile');
    button.type = 'button';
    const picture = make('span', 'skin-picture');
    // The tile is named by the skin alone; the picture, or its absence, is for the eyes.
    picture.setAttribute('aria-hidden', 'true');
    const url = Catalogue.skinImage(id);
    if (url) {
      const image = make('img');
      image.alt = '';
      image.loading = 'lazy';
      image.decoding = 'async';
      // Without its picture the tile still names the skin.
      image.addEventListener('error', () => {
        image.remove();
        picture.append(make('span', '', 'No picture'));
      }, { once: true });
      image.src = url;
      picture.append(image);
    } else {
      picture.append(make('span', '', 'No picture'));
    }
    button.append(picture, make('span', 'skin-name', name));
    button.addEventListener('click', () => choose(id));
    return button;
  }

  async function load() {
    const thisLoad = ++loads;
    const area = byId('skinList');
    /** @type {Json} */
    let answer;
    try {
      answer = await Api.request('/api/skins');
    } catch (error) {
      if (thisLoad !== loads || Api.isPinFailure(error)) return;
      rows = [];
      area.replaceChildren(make('p', 'muted', Api.messageOf(error)));
      return;
    }
    if (thisLoad !== loads) return;
    const skins = list(answer.skins).map(object).filter((skin) => skin !== null);
    rows = skins.map((skin) => {
      const id = toInt(skin.id);
      return { id, button: skinTile(id, text(skin.name)) };
    });
    if (rows.length === 0) {
      area.replaceChildren(make('p', 'muted', 'Hover or lock a champion to see your skins for it.'));
      return;
    }
    const grid = make('div', 'skin-grid');
    grid.append(...rows.map((row) => row.button));
    area.replaceChildren(grid);
    mark();
  }

  /** The mark follows every summary, so it moves once the client reports the new skin. */
  function mark() {
    const chosen = currentSkin();
    for (const row of rows) {
      setClass(row.button, 'chosen', row.id === chosen);
      setAttr(row.button, 'aria-pressed', String(row.id === chosen));
    }
  }

  /** @param {number} skinId */
  async function choose(skinId) {
    pending = { id: skinId, until: performance.now() + PENDING_MS };
    mark();
    try {
      await Api.request('/api/skin', { skinId });
    } catch (error) {
      if (pending?.id === skinId) pending = null;
      mark();
      Notice.failure(error);
      return;
    }
    Notice.show('Skin selected');
    load();
    Feed.poll();
  }

  function wire() {
    Tabs.add('skins', 'Skins', byId('skinsPanel'), load);
    ChampSelect.onSummary(mark);
  }

  return { wire };
})();
