// @ts-check
// The favourites row above the champion grid: the champions the player
// pinned, then their most recent picks, kept on this phone. A tap on one
// chooses it as a tap on its tile does, so a lock is two taps away. The row's
// first button pins or unpins the champion the lock button acts on.
import { Catalogue } from './catalogue.js';
import { ChampSelect } from './champselect.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { PhoneStorage } from './phone_storage.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const Favourites = (() => {
  const { toInt, list, object } = Read;
  const { byId, setText, show, setClass, setAttr, make } = Dom;
  const STORE_KEY = 'favourites';
  /** Recent picks kept beyond the pinned ones: one row's worth. */
  const RECENT_KEPT = 6;

  /** @typedef {{pinned: number[], recent: number[]}} Kept */

  /** @returns {Kept} */
  function load() {
    try {
      const kept = object(JSON.parse(PhoneStorage.get(STORE_KEY) ?? 'null'));
      const ids = (/** @type {unknown} */ value) => list(value).map(toInt).filter((id) => id > 0);
      return { pinned: ids(kept?.pinned), recent: ids(kept?.recent) };
    } catch {
      return { pinned: [], recent: [] };
    }
  }

  let kept = load();
  /** The player's locked champion at the last summary of this champion select; undefined outside one. @type {number | undefined} */
  let lockedBefore;
  let ready = false;
  /** @type {Map<number, HTMLButtonElement>} */
  const chips = new Map();

  function save() {
    PhoneStorage.set(STORE_KEY, JSON.stringify(kept));
  }

  /** The champions in the row, in order: pinned first, then recent picks not pinned. */
  function shown() {
    return [...kept.pinned, ...kept.recent.filter((id) => !kept.pinned.includes(id))];
  }

  /** @param {number} id */
  function remember(id) {
    kept.recent = [id, ...kept.recent.filter((other) => other !== id)].slice(0, RECENT_KEPT);
    save();
  }

  /** @param {number} id */
  function togglePin(id) {
    kept.pinned = kept.pinned.includes(id) ? kept.pinned.filter((other) => other !== id) : [...kept.pinned, id];
    save();
    paint();
  }

  /** @param {number} id */
  function makeChip(id) {
    const button = make('button', 'favourite');
    button.type = 'button';
    const face = ChampSelect.face(id, 'favourite-face');
    // The star marks a pinned one to the eye; the pin button says it in words.
    const star = make('span', 'favourite-star', '\u2605');
    star.setAttribute('aria-hidden', 'true');
    button.append(face, star, make('span', 'favourite-name', Catalogue.championName(id)), make('span', 'visually-hidden'));
    button.addEventListener('click', () => ChampSelect.choose(id));
    return button;
  }

  function paint() {
    if (!ready) return;
    const ids = shown();
    const candidate = ChampSelect.candidate();
    const summary = Feed.summary();
    const available = Array.isArray(summary?.available) ? new Set(summary.available.map(toInt)) : null;
    const banned = new Set(list(summary?.bans).map(toInt));
    const row = byId('favouriteRow');
    const pin = /** @type {HTMLButtonElement} */ (byId('pinButton'));
    show(pin, candidate !== 0);
    if (candidate !== 0) {
      const pinned = kept.pinned.includes(candidate);
      setText(byId('pinStar'), pinned ? '\u2605' : '\u2606');
      setText(byId('pinWords'), (pinned ? 'Unpin ' : 'Pin ') + Catalogue.championName(candidate));
    }
    for (const [id, chip] of chips) {
      if (!ids.includes(id)) {
        chip.remove();
        chips.delete(id);
      }
    }
    const buttons = ids.map((id) => {
      const chip = chips.get(id) ?? makeChip(id);
      chips.set(id, chip);
      const unavailable = banned.has(id) || (available !== null && !available.has(id));
      setClass(chip, 'selected', id === candidate);
      setClass(chip, 'dim', unavailable);
      setAttr(chip, 'aria-pressed', String(id === candidate));
      setAttr(chip, 'aria-disabled', unavailable ? 'true' : null);
      setClass(chip, 'pinned', kept.pinned.includes(id));
      setText(/** @type {Element} */ (chip.lastElementChild), banned.has(id) ? '(banned)' : unavailable ? '(not available)' : '');
      return chip;
    });
    Dom.placeChildren(byId('favouriteChips'), buttons);
    show(row, ids.length > 0 || candidate !== 0);
  }

  /** Notes the player's own lock as a recent pick, once per champion select. @param {Json} summary */
  function follow(summary) {
    const locked = toInt(object(summary.me)?.championId);
    // A champion held from the first summary on (ARAM hands them out) was no pick of the player's.
    if (lockedBefore === 0 && locked !== 0) remember(locked);
    lockedBefore = locked;
    paint();
  }

  function wire() {
    byId('pinButton').addEventListener('click', () => {
      const candidate = ChampSelect.candidate();
      if (candidate !== 0) togglePin(candidate);
    });
    ChampSelect.onSummary(follow);
    ChampSelect.onChoice(paint);
    Feed.onState(() => {
      if (Feed.screen() !== 'ChampSelect') lockedBefore = undefined;
    });
    Catalogue.onChampions(() => {
      ready = true;
      paint();
    });
  }

  return { wire };
})();
