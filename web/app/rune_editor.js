// @ts-check
// A rune page built rune by rune: trees, keystone, rows, the second tree's
// two runes and the shards, copied from the active page at first, and
// applied to the player's "Pickwire" page.
import { Api } from './api.js';
import { Dom } from './dom.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
import { RuneCatalogue } from './rune_catalogue.js';
import { RuneWriter } from './rune_writer.js';
/** @typedef {import('./rune_catalogue.js').Rune} Rune */

/** @typedef {{row: number, id: number}} SecondRune */
/**
 * @typedef {{main: number, second: number, keystone: number, mainRunes: number[],
 *   secondRunes: SecondRune[], shards: number[]}} CustomPage
 */
/** @typedef {{element: HTMLElement, tiles: Array<{id: number, button: HTMLButtonElement}>}} RuneBlock */

export const RuneEditor = (() => {
  const { toInt, list } = Read;
  const { byId, setText, show, setClass, setAttr, placeChildren, make } = Dom;
  const CUSTOM_PATH = '/api/runes/custom';

  /** @returns {CustomPage} */
  function emptyCustomPage() {
    return { main: 0, second: 0, keystone: 0, mainRunes: [0, 0, 0], secondRunes: [], shards: [0, 0, 0] };
  }

  let custom = emptyCustomPage();
  /** Whether the editor has been filled from the active page in this page load. */
  let filled = false;
  /** The editor's headings and rows, reused across repaints. @type {Map<string, RuneBlock>} */
  const madeBlocks = new Map();
  /** The custom page last applied, as its request's body text: the status says so until the page changes. */
  let appliedKey = '';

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
    if (id === custom.second) return;
    custom.second = id;
    custom.secondRunes = [];
  }

  /** Two runes from different rows: a rune replaces its row's, a third drops the one chosen first. @param {number} row @param {number} id */
  function tapSecondRune(row, id) {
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
    const second = [...custom.secondRunes].sort((a, b) => a.row - b.row).map((rune) => rune.id);
    return [custom.keystone, ...custom.mainRunes, ...second, ...custom.shards];
  }

  /** The custom page as it would be sent, to tell whether it is the one applied last. */
  function customKey() {
    return JSON.stringify([custom.main, custom.second, customPerks()]);
  }

  async function applyCustom() {
    if (missingParts(custom).length > 0) return;
    await RuneWriter.send(CUSTOM_PATH, { primary: custom.main, sub: custom.second, perks: customPerks() });
  }

  /** @param {boolean} quiet true for the filling at the first opening, which shows no notice */
  async function fillFromActive(quiet) {
    try {
      await RuneCatalogue.load();
      const active = await Api.request('/api/runes/current');
      const perks = list(active.perks).map(toInt);
      const main = RuneCatalogue.treeById(toInt(active.primary));
      const second = RuneCatalogue.treeById(toInt(active.sub));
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
      const shardRows = RuneCatalogue.loaded()?.shards ?? [];
      custom = {
        main: main.id,
        second: second.id,
        keystone: inRow(main.rows[0], perks[0]) ? perks[0] : 0,
        mainRunes: [1, 2, 3].map((row) => (inRow(main.rows[row], perks[row]) ? perks[row] : 0)),
        secondRunes,
        shards: [0, 1, 2].map((row) => (inRow(shardRows[row], perks[6 + row]) ? perks[6 + row] : 0)),
      };
      const missing = missingParts(custom);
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
      await RuneCatalogue.load();
    } catch {
      paintEditor();
      return;
    }
    if (!filled) {
      filled = true;
      await fillFromActive(true);
    }
    paintEditor();
  }

  // ---- Painting the editor ----

  /** @param {string} key @param {string} words */
  function headingBlock(key, words) {
    let block = madeBlocks.get(key);
    if (!block) {
      block = { element: make('h3', 'sub-heading', words), tiles: [] };
      madeBlocks.set(key, block);
    }
    return block.element;
  }

  /**
   * A row of rune tiles, made once per key and then only re-marked; `onTap`
   * is kept from the first time, so it must reach the custom page through `custom`.
   * @param {string} key @param {string} label @param {Rune[]} runes @param {number} columns
   * @param {(id: number) => boolean} chosen @param {(id: number) => void} onTap
   * @param {boolean} [trees] a row of trees rather than runes
   */
  function runeRowBlock(key, label, runes, columns, chosen, onTap, trees = false) {
    let block = madeBlocks.get(key);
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
        const image = RuneCatalogue.iconImage(rune.icon);
        if (image) icon.append(image);
        button.append(icon, make('span', 'rune-name', rune.name));
        button.addEventListener('click', () => {
          onTap(rune.id);
          paintEditor();
        });
        return { id: rune.id, button };
      });
      element.append(...tiles.map((tile) => tile.button));
      block = { element, tiles };
      madeBlocks.set(key, block);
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
    const catalogue = RuneCatalogue.loaded();
    const scrollY = window.scrollY;
    if (!catalogue) {
      placeChildren(editor, [make('p', 'muted', RuneCatalogue.loadFailure() || 'Loading runes...')]);
      show(status, false);
      show(apply, false);
      return;
    }
    /** @type {HTMLElement[]} */
    const blocks = [];
    /** @param {number} id */
    const isMain = (id) => id === custom.main;
    blocks.push(headingBlock('h-main', 'Main tree'),
      runeRowBlock('trees', 'Main tree', catalogue.trees, 5, isMain, tapMainTree, true));
    const main = RuneCatalogue.treeById(custom.main);
    if (main) {
      const keystones = main.rows[0] ?? [];
      blocks.push(headingBlock('h-keystone', 'Keystone'),
        runeRowBlock('keystone-' + main.id, 'Keystone', keystones, columnsFor(keystones),
          (id) => id === custom.keystone, (id) => { custom.keystone = id; }));
      for (const row of [1, 2, 3]) {
        const runes = main.rows[row] ?? [];
        const label = 'Main rune ' + row;
        blocks.push(headingBlock('h-main-' + row, label),
          runeRowBlock('main-' + main.id + '-' + row, label, runes, columnsFor(runes),
            (id) => id === custom.mainRunes[row - 1], (id) => { custom.mainRunes[row - 1] = id; }));
      }
    }
    blocks.push(headingBlock('h-second', 'Second tree'),
      runeRowBlock('second-trees-' + custom.main, 'Second tree', catalogue.trees.filter((tree) => !isMain(tree.id)), 5,
        (id) => id === custom.second, tapSecondTree, true));
    const second = RuneCatalogue.treeById(custom.second);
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
        (id) => id === custom.shards[row], (id) => { custom.shards[row] = id; }));
    });
    placeChildren(editor, blocks);

    const missing = missingParts(custom);
    const applied = missing.length === 0 && appliedKey === customKey();
    setText(status, missing.length > 0 ? 'Still needed: ' + missing.join(', ')
      : applied ? 'Applied to your "Pickwire" page.' : 'Ready to apply.');
    setClass(status, 'applied', applied);
    show(status, true);
    apply.disabled = missing.length > 0;
    show(apply, true);
    if (window.scrollY !== scrollY) window.scrollTo(0, scrollY);
  }

  function wire() {
    byId('fillFromActive').addEventListener('click', () => fillFromActive(false));
    byId('clearCustom').addEventListener('click', () => {
      custom = emptyCustomPage();
      paintEditor();
    });
    byId('applyCustom').addEventListener('click', applyCustom);
    RuneWriter.onWritten((path) => {
      if (path !== CUSTOM_PATH) return;
      appliedKey = customKey();
      paintEditor();
    });
  }

  return { open: openEditor, wire };
})();
