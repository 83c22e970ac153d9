// @ts-check
// The champion and spell lists and the static-data version their pictures
// are under. The first list that arrives stays for the whole visit.
import { Product } from './product.js';
import { Read } from './read.js';
import { Signal } from './signal.js';
/** @typedef {import('./read.js').Json} Json */
/** @template T @typedef {import('./signal.js').Listeners<T>} Listeners */

/** @typedef {{id: number, name: string, img: string}} Champion */
/** @typedef {{id: number, key: string, name: string}} Spell */

export const Catalogue = (() => {
  const { toInt, text, list, object } = Read;

  /** @type {Champion[]} */
  let champions = [];
  /** @type {Map<number, Champion>} */
  let championsById = new Map();
  let version = '';
  /** @type {Spell[]} */
  let spells = [];
  /** @type {Listeners<Champion[]>} */
  const championsArrived = Signal.create();
  /** @type {Listeners<Spell[]>} */
  const spellsArrived = Signal.create();

  /**
   * Takes the catalogue answer: the champion list only when it is not empty
   * (the grid is built once, from the first such list), the spells when present.
   * @param {Json} answer
   */
  function take(answer) {
    const arrived = list(answer.champions).map(object).filter((c) => c !== null)
      .map((c) => ({ id: toInt(c.id), name: text(c.name), img: text(c.img) }));
    if (arrived.length > 0 && champions.length === 0) {
      champions = arrived;
      championsById = new Map(arrived.map((c) => [c.id, c]));
      version = text(answer.ver);
      championsArrived.tell(arrived);
    }
    takeSpells(answer.spells);
  }

  /** @param {unknown} value */
  function takeSpells(value) {
    const arrived = list(value).map(object).filter((s) => s !== null)
      .map((s) => ({ id: toInt(s.id), key: text(s.key), name: text(s.name) }));
    if (arrived.length > 0 && spells.length === 0) {
      spells = arrived;
      spellsArrived.tell(arrived);
    }
  }

  /**
   * A picture on the static-data CDN, or '' without a known version or file.
   * @param {string} folder such as "champion" @param {string} file
   */
  function pictureURL(folder, file) {
    if (!version || !file) return '';
    return Product.cdnBase + '/cdn/' + encodeURIComponent(version) + '/img/' + folder + '/' + encodeURIComponent(file);
  }

  /** @param {number} id */
  function championName(id) {
    if (id === 0) return 'None';
    return championsById.get(id)?.name ?? 'Champion ' + id;
  }

  /** @param {number} id */
  function championImage(id) {
    return pictureURL('champion', championsById.get(id)?.img ?? '');
  }

  /**
   * A skin's tile picture: the CDN names it by the champion's CDN id (its
   * picture file's stem, such as "MonkeyKing") and the skin's number within
   * the champion (the skin id's last three digits). '' when the champion's
   * picture is not known.
   * @param {number} skinId
   */
  function skinImage(skinId) {
    const img = championsById.get(Math.floor(skinId / 1000))?.img ?? '';
    const cdnId = img.endsWith('.png') ? img.slice(0, -4) : '';
    if (!cdnId || skinId <= 0) return '';
    return Product.cdnBase + '/cdn/img/champion/tiles/' + encodeURIComponent(cdnId + '_' + (skinId % 1000)) + '.jpg';
  }

  /** @param {Spell} spell */
  function spellImage(spell) {
    return pictureURL('spell', spell.key ? spell.key + '.png' : '');
  }

  /** @param {number} id */
  function spellName(id) {
    return spells.find((spell) => spell.id === id)?.name ?? String(id);
  }

  return {
    take,
    takeSpells,
    hasChampions: () => champions.length > 0,
    championName,
    championImage,
    skinImage,
    /** @param {number} id */
    spell: (id) => spells.find((spell) => spell.id === id),
    spellName,
    spellImage,
    onChampions: championsArrived.listen,
    onSpells: spellsArrived.listen,
  };
})();
