// @ts-check
// The skin tab: the skins the player may use for the hovered or locked
// champion, the current one marked.
'use strict';

/** @typedef {{id: number, button: HTMLButtonElement}} SkinRow */

const Skins = (() => {
  const { toInt, text, list, object } = Read;
  const { byId, setClass, setAttr, make } = Dom;

  /** @type {SkinRow[]} */
  let rows = [];
  /** Answers of earlier loads that arrive late are dropped. */
  let loads = 0;

  function currentSkin() {
    return toInt(object(Feed.summary()?.me)?.skinId);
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
      const button = make('button', 'row-button', text(skin.name));
      button.type = 'button';
      button.addEventListener('click', () => choose(id));
      return { id, button };
    });
    if (rows.length === 0) {
      area.replaceChildren(make('p', 'muted', 'Hover or lock a champion to see your skins for it.'));
      return;
    }
    area.replaceChildren(...rows.map((row) => row.button));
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
    try {
      await Api.request('/api/skin', { skinId });
    } catch (error) {
      Notice.failure(error);
      return;
    }
    Notice.show('Skin selected');
    load();
  }

  function wire() {
    Tabs.add('skins', 'Skins', byId('skinsPanel'), load);
    ChampSelect.onSummary(mark);
  }

  return { wire };
})();
