// @ts-check
// The draft board in champion select: both teams' seats, who is acting now,
// the bans, and the card that folds them away until the player opens it.
import { Catalogue } from './catalogue.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { PhoneStorage } from './phone_storage.js';
import { Read } from './read.js';

/** @typedef {{row: HTMLElement, image: HTMLImageElement, empty: HTMLElement, name: HTMLElement, caption: HTMLElement}} Seat */
/** @typedef {{image: string, name: string, soft: boolean, caption: string, acting: string}} SeatView */

export const DraftBoard = (() => {
  const { toInt, text, list, object } = Read;
  const { byId, setText, show, setClass, setAttr, setImage, make } = Dom;
  const { championName, championImage } = Catalogue;

  /** @type {Record<string, string>} */
  const POSITION_LABELS = { top: 'Top', jungle: 'Jungle', middle: 'Mid', bottom: 'Bot', utility: 'Support' };

  /** @param {unknown} position */
  function positionLabel(position) {
    const key = text(position).toLowerCase();
    return Object.hasOwn(POSITION_LABELS, key) ? POSITION_LABELS[key] : '';
  }

  /** The seats acting now, by cell: "picking" or "banning". @returns {Map<number, string>} */
  function actingSeats() {
    /** @type {Map<number, string>} */
    const seats = new Map();
    for (const entry of list(Feed.summary()?.acting)) {
      const seat = object(entry);
      if (seat) seats.set(toInt(seat.cellId), seat.type === 'ban' ? 'banning' : 'picking');
    }
    return seats;
  }

  /** @returns {Seat} */
  function makeSeat() {
    const row = make('div', 'seat');
    const image = make('img', 'face-small');
    image.alt = '';
    image.decoding = 'async';
    const empty = make('span', 'face-small face-empty');
    const words = make('div', 'seat-text');
    const name = make('span', 'seat-name');
    const caption = make('span', 'seat-caption');
    words.append(name, caption);
    row.append(image, empty, words);
    return { row, image, empty, name, caption };
  }

  /**
   * Brings a list of rows to `views.length`, reusing the rows already there.
   * @param {HTMLElement} container @param {Seat[]} seats @param {SeatView[]} views
   */
  function paintSeats(container, seats, views) {
    while (seats.length < views.length) {
      const seat = makeSeat();
      container.append(seat.row);
      seats.push(seat);
    }
    while (seats.length > views.length) seats.pop()?.row.remove();
    views.forEach((view, index) => {
      const seat = seats[index];
      setImage(seat.image, view.image);
      show(seat.empty, view.image === '');
      setText(seat.name, view.name);
      setClass(seat.name, 'soft', view.soft);
      setText(seat.caption, view.acting ? view.caption + ' · ' + view.acting + ' now' : view.caption);
      setClass(seat.row, 'acting', view.acting !== '');
      setClass(seat.row, 'acting-ban', view.acting === 'banning');
    });
  }

  /** @param {number} locked @param {number} hovering @param {string} caption @param {string} acting @returns {SeatView} */
  function seatView(locked, hovering, caption, acting) {
    if (locked > 0) return { image: championImage(locked), name: championName(locked), soft: false, caption, acting };
    if (hovering > 0) {
      return { image: championImage(hovering), name: championName(hovering) + ' (hovering)', soft: true, caption, acting };
    }
    return { image: '', name: 'Not picked yet', soft: true, caption, acting };
  }

  /** @type {Seat[]} */ const teamSeats = [];
  /** @type {Seat[]} */ const enemySeats = [];
  /** @type {Map<HTMLElement, string>} */ const banKeys = new Map();

  /** @param {HTMLElement} group @param {unknown} ids */
  function paintBans(group, ids) {
    const shown = list(ids).map(toInt).filter((id) => id > 0);
    const key = shown.map((id) => id + ':' + championImage(id) + ':' + championName(id)).join(',');
    if (banKeys.get(group) === key) return;
    banKeys.set(group, key);
    if (shown.length === 0) {
      group.replaceChildren(make('span', 'none-yet', 'None yet'));
      return;
    }
    group.replaceChildren(...shown.map((id) => {
      const ban = make('div', 'ban');
      const image = make('img');
      image.alt = '';
      setImage(image, championImage(id));
      ban.append(image, make('span', '', championName(id)));
      return ban;
    }));
  }

  /** Paints the board from the latest summary. */
  function paint() {
    const summary = Feed.summary();
    if (!summary) return;
    const acting = actingSeats();
    const team = list(summary.team).map(object).filter((m) => m !== null);
    paintSeats(byId('teamRows'), teamSeats, team.map((member) => {
      const position = positionLabel(member.position);
      const caption = (member.isMe === true ? 'You' : 'Teammate') + (position ? ' (' + position + ')' : '');
      return seatView(toInt(member.championId), toInt(member.intent), caption, acting.get(toInt(member.cellId)) ?? '');
    }));
    const enemy = list(summary.enemy).map((e) => object(e) ?? {});
    paintSeats(byId('enemyRows'), enemySeats, enemy.map((slot, index) =>
      seatView(toInt(slot.championId), 0, 'Enemy ' + (index + 1), acting.get(toInt(slot.cellId)) ?? '')));
    paintBans(byId('myBans'), summary.myBans);
    paintBans(byId('theirBans'), summary.theirBans);

    const mode = text(summary.mode);
    const modeText = mode ? ' Mode: ' + mode + '.' : '';
    const anyEnemy = enemy.some((slot) => toInt(slot.championId) > 0);
    setText(byId('boardNote'), anyEnemy
      ? 'Enemy picks show once they lock in, the same as in the League client.' + modeText
      : 'Enemy picks show here once they lock in, the same as in the League client. Some modes hide them until the game.'
        + modeText + ' League is reporting ' + enemy.length + ' enemy slots, 0 locked.');
  }

  /** @param {boolean} open */
  function setOpen(open) {
    const toggle = byId('boardToggle');
    show(byId('boardBody'), open);
    setText(toggle, open ? 'Hide' : 'Show');
    setAttr(toggle, 'aria-expanded', String(open));
  }

  function wire() {
    // Folded until the player opens it, so the champions show at first sight.
    setOpen(PhoneStorage.get('boardOpen') === '1');
    byId('boardToggle').addEventListener('click', () => {
      const open = byId('boardBody').hidden;
      setOpen(open);
      PhoneStorage.set('boardOpen', open ? '1' : '0');
    });
  }

  return { wire, paint };
})();
