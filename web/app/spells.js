// @ts-check
// The spell tab: two grids of spell chips, one per slot, and the usual pair
// kept on this phone.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { ChampSelect } from './champselect.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
import { PhoneStorage } from './phone_storage.js';
import { Read } from './read.js';
import { Tabs } from './tabs.js';
/** @typedef {import('./catalogue.js').Spell} Spell */

/** @typedef {{id: number, button: HTMLButtonElement, image: HTMLImageElement}} SpellChip */

export const Spells = (() => {
  const { toInt, object } = Read;
  const { byId, setText, show, setClass, setAttr, setImage, make } = Dom;

  /** The chips of slot 1 and slot 2, built once when the spell list arrives. */
  /** @type {[SpellChip[], SpellChip[]]} */
  const chips = [[], []];

  const PENDING_MS = 4000;
  /**
   * The pair sent from here, shown at once and kept until a summary reports
   * it (or a few seconds pass: the summary then has the last word).
   * @type {{pair: number[], until: number} | null}
   */
  let pending = null;

  /** The pair in the latest summary; 0 for a slot it does not fill. */
  function reportedSpells() {
    const me = object(Feed.summary()?.me);
    return [toInt(me?.spell1Id), toInt(me?.spell2Id)];
  }

  /** The pair on screen: the one sent from here while it is on its way, else the reported one. */
  function currentSpells() {
    const reported = reportedSpells();
    if (pending && ((pending.pair[0] === reported[0] && pending.pair[1] === reported[1]) ||
        pending.until < performance.now())) {
      pending = null;
    }
    return pending ? [...pending.pair] : reported;
  }

  /** @param {Spell[]} spells */
  function buildChips(spells) {
    [byId('spellGrid1'), byId('spellGrid2')].forEach((grid, slot) => {
      chips[slot] = spells.map((spell) => {
        const button = make('button', 'chip');
        button.type = 'button';
        const face = make('span', 'chip-face', Array.from(spell.name)[0] ?? '?');
        face.setAttribute('aria-hidden', 'true');
        const image = make('img');
        image.alt = '';
        image.decoding = 'async';
        image.addEventListener('error', () => show(image, false));
        setImage(image, Catalogue.spellImage(spell));
        face.append(image);
        button.append(face, make('span', 'chip-name', spell.name));
        button.addEventListener('click', () => setSpell(slot, spell.id));
        return { id: spell.id, button, image };
      });
      grid.replaceChildren(...chips[slot].map((chip) => chip.button));
    });
    markChips();
  }

  /** The chips came before the CDN's version: give them their pictures now. */
  function paintImages() {
    for (const slotChips of chips) {
      for (const chip of slotChips) {
        const spell = Catalogue.spell(chip.id);
        if (spell && !chip.image.getAttribute('src')) setImage(chip.image, Catalogue.spellImage(spell));
      }
    }
  }

  function markChips() {
    const pair = currentSpells();
    chips.forEach((slotChips, slot) => {
      for (const chip of slotChips) {
        const chosen = chip.id === pair[slot];
        setClass(chip.button, 'chosen', chosen);
        setAttr(chip.button, 'aria-pressed', String(chosen));
      }
    });
  }

  /** Choosing the spell of the other slot swaps the two. @param {number} slot 0 or 1 @param {number} id */
  async function setSpell(slot, id) {
    const pair = currentSpells();
    const other = 1 - slot;
    if (pair[other] === id) pair[other] = pair[slot];
    pair[slot] = id;
    await sendSpells(pair);
  }

  /** @param {number[]} pair */
  async function sendSpells(pair) {
    const sent = { pair: [...pair], until: performance.now() + PENDING_MS };
    pending = sent;
    markChips();
    try {
      await Api.request('/api/spells', { spell1Id: pair[0], spell2Id: pair[1] });
      Notice.show('Spells updated');
    } catch (error) {
      // The client kept the old pair: so does the screen.
      if (pending === sent) pending = null;
      markChips();
      Notice.failure(error);
    }
    Feed.poll();
  }

  /** The stored usual pair, or null when none can be read. @returns {[number, number] | null} */
  function usualPair() {
    try {
      const stored = JSON.parse(PhoneStorage.get('usual') ?? 'null');
      if (Array.isArray(stored) && stored.length === 2 && stored.every((id) => Number.isInteger(id))) {
        return [stored[0], stored[1]];
      }
    } catch {
      // Damaged: as if nothing were stored.
    }
    return null;
  }

  function paintUsualLine() {
    const pair = usualPair();
    setText(byId('usualLine'), pair
      ? 'Your usual: ' + Catalogue.spellName(pair[0]) + ' and ' + Catalogue.spellName(pair[1])
      : '');
  }

  function saveUsual() {
    const pair = currentSpells();
    if (pair[0] === 0 || pair[1] === 0) return;
    PhoneStorage.set('usual', JSON.stringify(pair));
    Notice.show('Saved as your usual pair');
    paintUsualLine();
  }

  async function useUsual() {
    const pair = usualPair();
    if (!pair) {
      Notice.show('Save a pair first', true);
      return;
    }
    await sendSpells(pair);
  }

  function wire() {
    byId('saveUsual').addEventListener('click', saveUsual);
    byId('useUsual').addEventListener('click', useUsual);
    Tabs.add('spells', 'Spells', byId('spellsPanel'), paintUsualLine);
    Catalogue.onSpells(buildChips);
    Catalogue.onChampions(paintImages);
    ChampSelect.onSummary(markChips);
  }

  return { wire };
})();
