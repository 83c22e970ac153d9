// @ts-check
// The rune tab: switching saved pages, League's recommended runes, a page
// built rune by rune, and the dialog that asks which page may be overwritten
// when the client has no room for another.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { ChampSelect } from './champselect.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Layers } from './layers.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
import { Tabs } from './tabs.js';
/** @typedef {import('./read.js').Json} Json */

/** @typedef {{id: number, name: string, icon: string}} Rune */
/** @typedef {{id: number, name: string, icon: string, rows: Rune[][]}} RuneTree */
/** @typedef {{trees: RuneTree[], shards: Rune[][]}} RuneCatalogue */
/** @typedef {{row: number, id: number}} SecondRune */
/**
 * @typedef {{main: number, second: number, keystone: number, mainRunes: number[],
 *   secondRunes: SecondRune[], shards: number[]}} CustomPage
 */
/** @typedef {{id: number, name: string, details?: string}} PageChoice */
/** @typedef {{element: HTMLElement, tiles: Array<{id: number, button: HTMLButtonElement}>}} RuneBlock */

export const Runes = (() => {
  const { toInt, text, list, object } = Read;
  const { byId, setText, show, setClass, setAttr, placeChildren, make } = Dom;

  /** @returns {CustomPage} */
  function emptyCustomPage() {
    return { main: 0, second: 0, keystone: 0, mainRunes: [0, 0, 0], secondRunes: [], shards: [0, 0, 0] };
  }

  const runeTab = {
    /** @type {RuneCatalogue | null} */
    catalogue: null,
    /** @type {Promise<RuneCatalogue> | null} */
    catalogueLoad: null,
    catalogueError: '',
    /** Whether the editor has been filled from the active page in this page load. */
    filled: false,
    custom: emptyCustomPage(),
    /** Answers of earlier loads of the saved list that arrive late are dropped. */
    savedLoads: 0,
    savedKey: '',
    /** The editor's headings and rows, reused across repaints. @type {Map<string, RuneBlock>} */
    blocks: new Map(),
    /** The custom page last applied, as its request's body text: the status says so until the page changes. */
    appliedKey: '',
    /** Answers of earlier previews of the recommended page that arrive late are dropped. */
    previewLoads: 0,
    /** The player's champion and position the preview was asked for; a change asks again. */
    previewKey: '',
    /** The request that waits for the player's choice of a page to overwrite. */
    /** @type {{path: string, body: Json, chosen: PageChoice | null} | null} */
    dialog: null,
  };

  const SEGMENTS = [
    { key: 'saved', button: 'segmentSaved', panel: 'savedRunes' },
    { key: 'recommended', button: 'segmentRecommended', panel: 'recommendedRunes' },
    { key: 'custom', button: 'segmentCustom', panel: 'customRunes' },
  ];

  /** Only pictures from the web: a path or any other kind of address is not loaded. @param {string} url */
  function webIcon(url) {
    return url.startsWith('http://') || url.startsWith('https://') ? url : '';
  }

  /** @param {unknown} value @returns {Rune} */
  function readRune(value) {
    const rune = object(value) ?? {};
    return { id: toInt(rune.id), name: text(rune.name), icon: text(rune.icon) };
  }

  /** @param {Json} answer @returns {RuneCatalogue} */
  function readCatalogue(answer) {
    const trees = list(answer.styles).map(object).filter((tree) => tree !== null).map((tree) => ({
      id: toInt(tree.id),
      name: text(tree.name),
      icon: text(tree.icon),
      rows: list(tree.slots).map((slot) => list(object(slot)?.perks).map(readRune)),
    }));
    const shards = list(answer.shards).map((row) => list(row).map(readRune));
    return { trees, shards };
  }

  /** The catalogue, fetched once per page load; a failed fetch is tried again next time. */
  function loadCatalogue() {
    if (runeTab.catalogue) return Promise.resolve(runeTab.catalogue);
    if (!runeTab.catalogueLoad) {
      runeTab.catalogueError = '';
      runeTab.catalogueLoad = Api.request('/api/runes/styles').then((answer) => {
        runeTab.catalogue = readCatalogue(answer);
        return runeTab.catalogue;
      }, (error) => {
        runeTab.catalogueLoad = null;
        if (!Api.isPinFailure(error)) runeTab.catalogueError = Api.messageOf(error);
        throw error;
      });
    }
    return runeTab.catalogueLoad;
  }

  /** @param {number} id */
  function treeById(id) {
    return runeTab.catalogue?.trees.find((tree) => tree.id === id) ?? null;
  }

  /** A rune of any tree or shard row, or null. @param {number} id @returns {Rune | null} */
  function runeById(id) {
    const catalogue = runeTab.catalogue;
    if (!catalogue || id === 0) return null;
    for (const tree of catalogue.trees) {
      for (const row of tree.rows) {
        const found = row.find((rune) => rune.id === id);
        if (found) return found;
      }
    }
    for (const row of catalogue.shards) {
      const found = row.find((rune) => rune.id === id);
      if (found) return found;
    }
    return null;
  }

  /** "Keystone · Main tree + Second tree" for a page, as far as the catalogue names them. @param {number} keystone @param {number} primary @param {number} sub */
  function pageSummary(keystone, primary, sub) {
    const trees = [treeById(primary)?.name, treeById(sub)?.name].filter((name) => name).join(' + ');
    return [runeById(keystone)?.name, trees].filter((part) => part).join(' · ');
  }

  /** An icon image for a rune, or null without a usable address. @param {Rune | null} rune @param {string} className */
  function runeIcon(rune, className) {
    const url = webIcon(rune?.icon ?? '');
    if (!url) return null;
    const image = make('img', className);
    image.alt = '';
    image.decoding = 'async';
    image.addEventListener('error', () => image.remove(), { once: true });
    image.src = url;
    return image;
  }

  /** A page's name over its keystone and trees. @param {string} name @param {string} details */
  function pageWords(name, details) {
    const words = make('span', 'row-name');
    words.append(make('span', 'page-name', name));
    if (details) words.append(make('span', 'page-runes', details));
    return words;
  }

  /** A page's name, or "Page" and its id when it has none. @param {Json} page */
  function pageName(page) {
    return text(page.name) || 'Page ' + toInt(page.id);
  }

  // ---- Segments ----

  /** @param {string} key */
  function openSegment(key) {
    for (const segment of SEGMENTS) {
      const open = segment.key === key;
      setClass(byId(segment.button), 'open', open);
      setAttr(byId(segment.button), 'aria-selected', String(open));
      show(byId(segment.panel), open);
    }
    if (key === 'saved') loadSavedPages();
    if (key === 'recommended') loadPreview();
    if (key === 'custom') openEditor();
  }

  // ---- The recommended page, shown before it is applied ----

  /** What the recommendation depends on, from the latest summary. */
  function previewKeyOf() {
    const me = object(Feed.summary()?.me);
    return [toInt(me?.championId), toInt(me?.intent), text(me?.position)].join(':');
  }

  /** A new champion or position while the preview shows: ask again. */
  /** @param {Json} summary */
  function followSummary(summary) {
    // League suggests runes for the champion the player will play: during a
    // ban that is known only once they hover one to play.
    const me = object(summary.me);
    const banning = object(summary.action)?.type === 'ban' && toInt(me?.championId) === 0 && toInt(me?.intent) === 0;
    /** @type {HTMLButtonElement} */ (byId('applyRecommended')).disabled = banning;
    show(byId('recommendedWhy'), banning);
    if (byId('recommendedRunes').hidden || byId('runesPanel').hidden) return;
    if (previewKeyOf() !== runeTab.previewKey) loadPreview();
  }

  async function loadPreview() {
    const load = ++runeTab.previewLoads;
    runeTab.previewKey = previewKeyOf();
    const area = byId('recommendedPreview');
    area.replaceChildren(make('p', 'muted', 'Looking up League\'s suggestion...'));
    /** @type {Json} */
    let answer;
    try {
      await loadCatalogue().catch(() => null);
      answer = await Api.request('/api/runes/recommended');
    } catch (error) {
      if (load !== runeTab.previewLoads || Api.isPinFailure(error)) return;
      area.replaceChildren(make('p', 'muted', Api.messageOf(error)));
      return;
    }
    if (load !== runeTab.previewLoads) return;
    const perks = list(answer.perks).map(toInt);
    const keystone = runeById(perks[0] ?? 0);
    const head = make('div', 'rune-preview-head');
    const icon = runeIcon(keystone, 'page-keystone');
    if (icon) head.append(icon);
    head.append(make('span', '', 'For ' + Catalogue.championName(toInt(answer.championId)) + ': ' +
      pageSummary(perks[0] ?? 0, toInt(answer.primary), toInt(answer.sub))));
    const runes = make('ul', 'rune-preview-list');
    runes.setAttribute('aria-label', 'Runes of the suggested page');
    runes.append(...perks.slice(1).map((id) => make('li', '', runeById(id)?.name ?? 'Rune ' + id)));
    area.replaceChildren(head, runes);
  }

  // ---- Saved pages ----

  async function loadSavedPages() {
    const load = ++runeTab.savedLoads;
    const area = byId('savedRunes');
    /** @type {Json} */
    let answer;
    try {
      answer = await Api.request('/api/runes');
    } catch (error) {
      if (load !== runeTab.savedLoads || Api.isPinFailure(error)) return;
      runeTab.savedKey = '';
      area.replaceChildren(make('p', 'muted', Api.messageOf(error)));
      return;
    }
    if (load !== runeTab.savedLoads) return;
    // The names of keystones and trees come from the catalogue; without it the names alone show.
    await loadCatalogue().catch(() => null);
    if (load !== runeTab.savedLoads) return;
    const pages = list(answer.pages).map(object).filter((p) => p !== null)
      .map((p) => ({ id: toInt(p.id), name: pageName(p), current: p.current === true,
        keystone: toInt(p.keystone), details: pageSummary(toInt(p.keystone), toInt(p.primary), toInt(p.sub)) }));
    const key = JSON.stringify(pages);
    if (key === runeTab.savedKey) return;
    runeTab.savedKey = key;
    area.replaceChildren(...pages.map((runePage) => {
      const button = make('button', 'row-button');
      button.type = 'button';
      const icon = runeIcon(runeById(runePage.keystone), 'page-keystone');
      if (icon) button.append(icon);
      button.append(pageWords(runePage.name, runePage.details));
      if (runePage.current) {
        button.classList.add('chosen');
        button.setAttribute('aria-current', 'true');
        button.append(make('span', 'badge', 'ACTIVE'));
      }
      button.addEventListener('click', () => selectPage(runePage.id));
      return button;
    }));
  }

  /** @param {number} pageId */
  async function selectPage(pageId) {
    try {
      await Api.request('/api/runes/select', { pageId });
    } catch (error) {
      Notice.failure(error);
      return;
    }
    Notice.show('Rune page set');
    loadSavedPages();
  }

  // ---- Writing runes, and the page dialog ----

  /** @param {string} path @param {Json} body */
  async function sendRunes(path, body) {
    try {
      const answer = await Api.request(path, body);
      Notice.show(text(answer.message) || 'Runes applied');
      if (path === '/api/runes/custom') {
        runeTab.appliedKey = customKey();
        paintEditor();
      }
      loadSavedPages();
    } catch (error) {
      if (error instanceof Api.Failure && error.needsPage) openPageDialog(path, body, error.pages);
      else Notice.failure(error);
    }
  }

  /** @param {string} path @param {Json} body @param {unknown[]} pages */
  function openPageDialog(path, body, pages) {
    const choices = pages.map(object).filter((p) => p !== null).map((p) => ({ id: toInt(p.id), name: pageName(p),
      details: pageSummary(toInt(p.keystone), toInt(p.primary), toInt(p.sub)) }));
    if (choices.length === 0) {
      Notice.show('Your rune pages are full. Delete one in the League client and try again.', true);
      return;
    }
    runeTab.dialog = { path, body, chosen: null };
    byId('pageChoices').replaceChildren(...choices.map((choice) => {
      // The keystone and trees tell which page is given up.
      const button = make('button', 'row-button');
      button.append(pageWords(choice.name, choice.details));
      button.type = 'button';
      button.addEventListener('click', () => choosePage(choice, button));
      return button;
    }));
    show(byId('pageConfirm'), false);
    Layers.open(byId('pageDialog'));
  }

  /** @param {PageChoice} choice @param {HTMLButtonElement} button */
  function choosePage(choice, button) {
    if (!runeTab.dialog) return;
    runeTab.dialog.chosen = choice;
    for (const row of byId('pageChoices').children) setClass(row, 'chosen', row === button);
    byId('pageConfirmText').replaceChildren('Overwrite ', make('strong', '', choice.name),
      '? The runes saved on it will be lost.');
    const confirm = byId('pageConfirm');
    show(confirm, true);
    confirm.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
  }

  function unchoosePage() {
    if (runeTab.dialog) runeTab.dialog.chosen = null;
    for (const row of byId('pageChoices').children) setClass(row, 'chosen', false);
    show(byId('pageConfirm'), false);
  }

  function overwriteChosenPage() {
    const dialog = runeTab.dialog;
    if (!dialog?.chosen) return;
    closePageDialog();
    sendRunes(dialog.path, { ...dialog.body, replaceId: dialog.chosen.id });
  }

  function closePageDialog() {
    runeTab.dialog = null;
    Layers.close(byId('pageDialog'));
  }

  // ---- The custom page ----

  /** What is still missing, in the order the status line names it. @param {CustomPage} custom */
  function missingParts(custom) {
    const missing = [];
    if (!custom.main) missing.push('main tree');
    else if (!custom.keystone || custom.mainRunes.includes(0)) missing.push('main tree runes');
    if (!custom.second) missing.push('second tree');
    else if (custom.secondRunes.length < 2) missing.push('2 second tree runes');
    if (custom.shards.includes(0)) missing.push('stat shards');
    return missing;
  }

  /** @param {number} id */
  function tapMainTree(id) {
    const custom = runeTab.custom;
    if (id === custom.main) return;
    custom.main = id;
    custom.keystone = 0;
    custom.mainRunes = [0, 0, 0];
    if (id === custom.second) {
      custom.second = 0;
      custom.secondRunes = [];
    }
  }

  /** @param {number} id */
  function tapSecondTree(id) {
    const custom = runeTab.custom;
    if (id === custom.second) return;
    custom.second = id;
    custom.secondRunes = [];
  }

  /** Two runes from different rows: a rune replaces its row's, a third drops the one chosen first. @param {number} row @param {number} id */
  function tapSecondRune(row, id) {
    const custom = runeTab.custom;
    if (custom.secondRunes.some((rune) => rune.id === id)) {
      custom.secondRunes = custom.secondRunes.filter((rune) => rune.id !== id);
      return;
    }
    custom.secondRunes = custom.secondRunes.filter((rune) => rune.row !== row);
    if (custom.secondRunes.length === 2) custom.secondRunes.shift();
    custom.secondRunes.push({ row, id });
  }

  /** The nine ids in page order; the second tree's two by row, whatever the order of the taps. */
  function customPerks() {
    const custom = runeTab.custom;
    const second = [...custom.secondRunes].sort((a, b) => a.row - b.row).map((rune) => rune.id);
    return [custom.keystone, ...custom.mainRunes, ...second, ...custom.shards];
  }

  /** The custom page as it would be sent, to tell whether it is the one applied last. */
  function customKey() {
    const custom = runeTab.custom;
    return JSON.stringify([custom.main, custom.second, customPerks()]);
  }

  async function applyCustom() {
    const custom = runeTab.custom;
    if (missingParts(custom).length > 0) return;
    await sendRunes('/api/runes/custom', { primary: custom.main, sub: custom.second, perks: customPerks() });
  }

  /** @param {boolean} quiet true for the filling at the first opening, which shows no notice */
  async function fillFromActive(quiet) {
    try {
      await loadCatalogue();
      const active = await Api.request('/api/runes/current');
      const perks = list(active.perks).map(toInt);
      const main = treeById(toInt(active.primary));
      const second = treeById(toInt(active.sub));
      if (!main || !second || perks.length < 9) throw new Error('Your active page is not complete.');
      // Only what the editor can show is taken over: a rune outside its row,
      // or a second second-tree rune of one row, is left for the player to choose.
      /** @param {Rune[] | undefined} runes @param {number} id */
      const inRow = (runes, id) => (runes ?? []).some((rune) => rune.id === id);
      /** The row of the second tree holding a rune, 1 to 3, or 0. @param {number} id */
      const rowOf = (id) => [1, 2, 3].find((row) => inRow(second.rows[row], id)) ?? 0;
      /** @type {SecondRune[]} */
      const secondRunes = [];
      for (const id of [perks[4], perks[5]]) {
        const row = rowOf(id);
        if (row !== 0 && !secondRunes.some((rune) => rune.row === row)) secondRunes.push({ row, id });
      }
      const shardRows = runeTab.catalogue?.shards ?? [];
      runeTab.custom = {
        main: main.id,
        second: second.id,
        keystone: inRow(main.rows[0], perks[0]) ? perks[0] : 0,
        mainRunes: [1, 2, 3].map((row) => (inRow(main.rows[row], perks[row]) ? perks[row] : 0)),
        secondRunes,
        shards: [0, 1, 2].map((row) => (inRow(shardRows[row], perks[6 + row]) ? perks[6 + row] : 0)),
      };
      const missing = missingParts(runeTab.custom);
      if (!quiet) {
        Notice.show(missing.length === 0
          ? 'Copied your active page'
          : 'Copied what fits from your active page. Still needed: ' + missing.join(', '), missing.length > 0);
      }
    } catch (error) {
      if (!quiet) Notice.failure(error);
    }
    paintEditor();
  }

  async function openEditor() {
    paintEditor();
    try {
      await loadCatalogue();
    } catch {
      paintEditor();
      return;
    }
    if (!runeTab.filled) {
      runeTab.filled = true;
      await fillFromActive(true);
    }
    paintEditor();
  }

  // ---- Painting the editor ----

  /** @param {string} key @param {string} words */
  function headingBlock(key, words) {
    let block = runeTab.blocks.get(key);
    if (!block) {
      block = { element: make('h3', 'sub-heading', words), tiles: [] };
      runeTab.blocks.set(key, block);
    }
    return block.element;
  }

  /**
   * A row of rune tiles, made once per key and then only re-marked; `onTap`
   * is kept from the first time, so it must reach the custom page through runeTab.
   * @param {string} key @param {string} label @param {Rune[]} runes @param {number} columns
   * @param {(id: number) => boolean} chosen @param {(id: number) => void} onTap
   * @param {boolean} [trees] a row of trees rather than runes
   */
  function runeRowBlock(key, label, runes, columns, chosen, onTap, trees = false) {
    let block = runeTab.blocks.get(key);
    if (!block) {
      const element = make('div', 'rune-row');
      element.setAttribute('role', 'group');
      element.setAttribute('aria-label', label);
      element.style.setProperty('--columns', String(columns));
      setClass(element, 'trees', trees);
      const tiles = runes.map((rune) => {
        const button = make('button', 'rune-tile');
        button.type = 'button';
        const icon = make('span', 'rune-icon');
        const url = webIcon(rune.icon);
        if (url) {
          const image = make('img');
          image.alt = '';
          image.decoding = 'async';
          image.addEventListener('error', () => image.remove(), { once: true });
          image.src = url;
          icon.append(image);
        }
        button.append(icon, make('span', 'rune-name', rune.name));
        button.addEventListener('click', () => {
          onTap(rune.id);
          paintEditor();
        });
        return { id: rune.id, button };
      });
      element.append(...tiles.map((tile) => tile.button));
      block = { element, tiles };
      runeTab.blocks.set(key, block);
    }
    for (const tile of block.tiles) {
      const on = chosen(tile.id);
      setClass(tile.button, 'chosen', on);
      setAttr(tile.button, 'aria-pressed', String(on));
    }
    return block.element;
  }

  /** Tiles per row: as many as the row holds, from 3 to 5. @param {Rune[]} runes */
  function columnsFor(runes) {
    return Math.min(5, Math.max(3, runes.length));
  }

  function paintEditor() {
    const editor = byId('runeEditor');
    const status = byId('runeStatus');
    const apply = /** @type {HTMLButtonElement} */ (byId('applyCustom'));
    const catalogue = runeTab.catalogue;
    const scrollY = window.scrollY;
    if (!catalogue) {
      placeChildren(editor, [make('p', 'muted', runeTab.catalogueError || 'Loading runes...')]);
      show(status, false);
      show(apply, false);
      return;
    }
    const custom = runeTab.custom;
    /** @type {HTMLElement[]} */
    const blocks = [];
    /** @param {number} id */
    const isMain = (id) => id === custom.main;
    blocks.push(headingBlock('h-main', 'Main tree'),
      runeRowBlock('trees', 'Main tree', catalogue.trees, 5, isMain, tapMainTree, true));
    const main = treeById(custom.main);
    if (main) {
      const keystones = main.rows[0] ?? [];
      blocks.push(headingBlock('h-keystone', 'Keystone'),
        runeRowBlock('keystone-' + main.id, 'Keystone', keystones, columnsFor(keystones),
          (id) => id === custom.keystone, (id) => { runeTab.custom.keystone = id; }));
      for (const row of [1, 2, 3]) {
        const runes = main.rows[row] ?? [];
        const label = 'Main rune ' + row;
        blocks.push(headingBlock('h-main-' + row, label),
          runeRowBlock('main-' + main.id + '-' + row, label, runes, columnsFor(runes),
            (id) => id === custom.mainRunes[row - 1], (id) => { runeTab.custom.mainRunes[row - 1] = id; }));
      }
    }
    blocks.push(headingBlock('h-second', 'Second tree'),
      runeRowBlock('second-trees-' + custom.main, 'Second tree', catalogue.trees.filter((tree) => !isMain(tree.id)), 5,
        (id) => id === custom.second, tapSecondTree, true));
    const second = treeById(custom.second);
    if (second) {
      blocks.push(headingBlock('h-second-runes', 'Second tree: pick any 2, from different rows'));
      for (const row of [1, 2, 3]) {
        const runes = second.rows[row] ?? [];
        blocks.push(runeRowBlock('second-' + second.id + '-' + row, 'Second tree row ' + row, runes, columnsFor(runes),
          (id) => custom.secondRunes.some((rune) => rune.id === id && rune.row === row), (id) => tapSecondRune(row, id)));
      }
    }
    blocks.push(headingBlock('h-shards', 'Stat shards'));
    catalogue.shards.forEach((runes, row) => {
      blocks.push(runeRowBlock('shards-' + row, 'Stat shards row ' + (row + 1), runes, columnsFor(runes),
        (id) => id === custom.shards[row], (id) => { runeTab.custom.shards[row] = id; }));
    });
    placeChildren(editor, blocks);

    const missing = missingParts(custom);
    const applied = missing.length === 0 && runeTab.appliedKey === customKey();
    setText(status, missing.length > 0 ? 'Still needed: ' + missing.join(', ')
      : applied ? 'Applied to your "Pickwire" page.' : 'Ready to apply.');
    setClass(status, 'applied', applied);
    show(status, true);
    apply.disabled = missing.length > 0;
    show(apply, true);
    if (window.scrollY !== scrollY) window.scrollTo(0, scrollY);
  }

  // ---- Plugging into the champion-select screen ----

  function wire() {
    for (const segment of SEGMENTS) byId(segment.button).addEventListener('click', () => openSegment(segment.key));
    for (const segment of SEGMENTS) {
      const open = segment.key === 'saved';
      setClass(byId(segment.button), 'open', open);
      setAttr(byId(segment.button), 'aria-selected', String(open));
      show(byId(segment.panel), open);
    }
    byId('applyRecommended').addEventListener('click', () => sendRunes('/api/runes/recommended', {}));
    byId('fillFromActive').addEventListener('click', () => fillFromActive(false));
    byId('clearCustom').addEventListener('click', () => {
      runeTab.custom = emptyCustomPage();
      paintEditor();
    });
    byId('applyCustom').addEventListener('click', applyCustom);
    byId('pageOverwrite').addEventListener('click', overwriteChosenPage);
    byId('pageBack').addEventListener('click', unchoosePage);
    byId('pageCancel').addEventListener('click', closePageDialog);
    Tabs.add('runes', 'Runes', byId('runesPanel'), () => {
      loadSavedPages();
      if (!byId('recommendedRunes').hidden) loadPreview();
    });
    ChampSelect.onSummary(followSummary);
  }

  return { wire };
})();
