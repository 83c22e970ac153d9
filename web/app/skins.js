// @ts-check
// The skin tab: the skins the player may use for the hovered or locked
// champion, the current one marked.
'use strict';

/** @typedef {{id: number, button: HTMLButtonElement}} SkinRow */

const skinTab = {
  /** @type {SkinRow[]} */
  rows: [],
  /** Answers of earlier loads that arrive late are dropped. */
  loads: 0,
};

function currentSkin() {
  return toInt(object(page.summary?.me)?.skinId);
}

async function loadSkins() {
  const load = ++skinTab.loads;
  const area = byId('skinList');
  /** @type {Json} */
  let answer;
  try {
    answer = await api('/api/skins');
  } catch (error) {
    if (load !== skinTab.loads || isPinFailure(error)) return;
    skinTab.rows = [];
    area.replaceChildren(make('p', 'muted', messageOf(error)));
    return;
  }
  if (load !== skinTab.loads) return;
  const skins = list(answer.skins).map(object).filter((skin) => skin !== null);
  skinTab.rows = skins.map((skin) => {
    const id = toInt(skin.id);
    const button = make('button', 'row-button', text(skin.name));
    button.type = 'button';
    button.addEventListener('click', () => chooseSkin(id));
    return { id, button };
  });
  if (skinTab.rows.length === 0) {
    area.replaceChildren(make('p', 'muted', 'Hover or lock a champion to see your skins for it.'));
    return;
  }
  area.replaceChildren(...skinTab.rows.map((row) => row.button));
  markSkin();
}

/** The mark follows every summary, so it moves once the client reports the new skin. */
function markSkin() {
  const chosen = currentSkin();
  for (const row of skinTab.rows) {
    setClass(row.button, 'chosen', row.id === chosen);
    setAttr(row.button, 'aria-pressed', String(row.id === chosen));
  }
}

/** @param {number} skinId */
async function chooseSkin(skinId) {
  try {
    await api('/api/skin', { skinId });
  } catch (error) {
    toastFailure(error);
    return;
  }
  toast('Skin selected');
  loadSkins();
}

function wireSkins() {
  addTab('skins', 'Skins', byId('skinsPanel'), loadSkins);
  on('summary-tools', markSkin);
}

wireSkins();
