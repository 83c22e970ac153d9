// @ts-check
// The runes' trees, rows and shards as the PC gives them, fetched once per
// page load, with the names and pictures every part of the rune tab shows.
import { Api } from './api.js';
import { Dom } from './dom.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

/** @typedef {{id: number, name: string, icon: string}} Rune */
/** @typedef {{id: number, name: string, icon: string, rows: Rune[][]}} RuneTree */
/** @typedef {{trees: RuneTree[], shards: Rune[][]}} RuneCatalogue */

export const RuneCatalogue = (() => {
  const { toInt, text, list, object } = Read;
  const { make } = Dom;

  /** @type {RuneCatalogue | null} */
  let catalogue = null;
  /** @type {Promise<RuneCatalogue> | null} */
  let pending = null;
  let failure = '';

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
  function load() {
    if (catalogue) return Promise.resolve(catalogue);
    if (!pending) {
      failure = '';
      pending = Api.request('/api/runes/styles').then((answer) => {
        catalogue = readCatalogue(answer);
        return catalogue;
      }, (error) => {
        pending = null;
        if (!Api.isPinFailure(error)) failure = Api.messageOf(error);
        throw error;
      });
    }
    return pending;
  }

  /** The catalogue once loaded, else null. */
  function loaded() {
    return catalogue;
  }

  /** Why the last fetch failed, or '' when it did not. */
  function loadFailure() {
    return failure;
  }

  /** @param {number} id */
  function treeById(id) {
    return catalogue?.trees.find((tree) => tree.id === id) ?? null;
  }

  /** A rune of any tree or shard row, or null. @param {number} id @returns {Rune | null} */
  function runeById(id) {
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

  /** An icon image from a web address, or null without a usable one. @param {string} address @param {string} [className] */
  function iconImage(address, className) {
    const url = webIcon(address);
    if (!url) return null;
    const image = make('img', className);
    image.alt = '';
    image.decoding = 'async';
    image.addEventListener('error', () => image.remove(), { once: true });
    image.src = url;
    return image;
  }

  /** An icon image for a rune, or null without a usable address. @param {Rune | null} rune @param {string} className */
  function runeIcon(rune, className) {
    return iconImage(rune?.icon ?? '', className);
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

  return { load, loaded, loadFailure, treeById, runeById, pageSummary, iconImage, runeIcon, pageWords, pageName };
})();
