// @ts-check
// The champion-select screen: the action bar, the draft board, the champion
// grid (built once) and the lock button in the bottom bar. The tools of the
// other tabs repaint their parts of each summary through `onSummary`.
'use strict';

/** @typedef {{id: number, lowerName: string, button: HTMLButtonElement}} Tile */
/** @typedef {{row: HTMLElement, image: HTMLImageElement, empty: HTMLElement, name: HTMLElement, caption: HTMLElement}} Seat */
/** @typedef {{image: string, name: string, soft: boolean, caption: string}} SeatView */

const ChampSelect = (() => {
  const { toInt, text, list, object } = Read;
  const { byId, setText, show, setClass, setAttr, setImage, make } = Dom;
  const { championName, championImage } = Catalogue;

  /** @type {Record<string, string>} */
  const POSITION_LABELS = { top: 'Top', jungle: 'Jungle', middle: 'Mid', bottom: 'Bot', utility: 'Support' };

  const draft = {
    /** The champion tapped on this phone for the current action; 0 for none. */
    selected: 0,
    /** The action id of the last summary: undefined before the first one, null for "no action". */
    /** @type {number | null | undefined} */
    lastActionId: undefined,
    /** @type {number | undefined} */
    lastNoteSeq: undefined,
    lockBusy: false,
    /** @type {Tile[]} */
    tiles: [],
    actionBarKey: '',
  };
  /** @type {Listeners<Json>} */
  const summaryPainted = Signal.create();

  /** @param {unknown} position */
  function positionLabel(position) {
    const key = text(position).toLowerCase();
    return Object.hasOwn(POSITION_LABELS, key) ? POSITION_LABELS[key] : '';
  }

  /** @returns {Json | null} */
  function currentAction() {
    return object(Feed.summary()?.action);
  }

  // ---- Receiving a summary ----

  /** @param {Json} state */
  function receiveState(state) {
    if (Feed.screen() !== 'ChampSelect') {
      leaveChampSelect();
      return;
    }
    const summary = object(state.champSelect);
    if (summary) receiveSummary(summary);
  }

  /** @param {Json} summary */
  function receiveSummary(summary) {
    const action = object(summary.action);
    const actionId = action ? toInt(action.id) : null;
    if (actionId !== draft.lastActionId) {
      draft.selected = 0;
      draft.lastActionId = actionId;
    }
    const timer = object(summary.timer);
    const msLeft = toInt(timer?.msLeft);
    if (msLeft !== 0) Countdown.set(msLeft, toInt(timer?.totalMs));

    paintActionBar();
    paintLockButton();
    summaryPainted.tell(summary);
    paintBoard();
    paintGrid();

    const note = object(object(summary.armed)?.note);
    if (note && toInt(note.seq) !== draft.lastNoteSeq) {
      draft.lastNoteSeq = toInt(note.seq);
      const noteText = text(note.text);
      Notice.show(noteText, noteText.includes('Could not'));
    }
  }

  function leaveChampSelect() {
    draft.selected = 0;
    Countdown.stop();
    show(byId('lockButton'), false);
  }

  // ---- Action bar ----

  /** Parts of the bar's line: [bold?, text]; names are always plain text. @returns {Array<[boolean, string]>} */
  function actionBarParts() {
    const action = currentAction();
    if (action) {
      const verb = action.type === 'ban' ? 'ban' : 'pick';
      /** @type {Array<[boolean, string]>} */
      const parts = action.isInProgress === true
        ? [[true, 'Your turn to ' + verb + '.']]
        : [[true, 'Coming up: your ' + verb + '.'], [false, ' You can hover now.']];
      const hovered = toInt(action.championId);
      if (hovered !== 0) parts.push([false, ' Hovering ' + championName(hovered) + '.']);
      return parts;
    }
    const locked = toInt(object(Feed.summary()?.me)?.championId);
    if (locked !== 0) return [[true, 'Locked in:'], [false, ' ' + championName(locked) + '. Set spells and runes below.']];
    return [[false, 'Waiting for your turn.']];
  }

  function paintActionBar() {
    const parts = actionBarParts();
    const key = JSON.stringify(parts);
    if (key === draft.actionBarKey) return;
    draft.actionBarKey = key;
    byId('actionBar').replaceChildren(...parts.map(([bold, words]) =>
      bold ? make('strong', '', words) : document.createTextNode(words)));
  }

  // ---- Lock button ----

  /** The champion the button would act on: the one tapped here, else the one hovered in the client. */
  function lockCandidate() {
    return draft.selected || toInt(currentAction()?.championId);
  }

  function armedChampion() {
    return toInt(object(Feed.summary()?.armed)?.championId);
  }

  function paintLockButton() {
    const button = /** @type {HTMLButtonElement} */ (byId('lockButton'));
    const action = currentAction();
    show(button, action !== null);
    if (!action) return;
    const type = text(action.type);
    const candidate = lockCandidate();
    const armed = armedChampion();
    const beforeTurn = action.isInProgress !== true;
    let label = candidate
      ? 'Lock in ' + type + ': ' + championName(candidate)
      : 'Pick a champion to ' + type;
    if (beforeTurn && candidate) {
      label = armed
        ? 'Locking ' + championName(armed) + ' when your turn starts. Tap to cancel'
        : 'Lock in ' + championName(candidate) + ' when my turn starts';
    }
    setText(button, label);
    button.disabled = !candidate;
    setClass(button, 'armed', armed !== 0 && beforeTurn);
    setClass(button, 'busy', draft.lockBusy);
    setAttr(button, 'aria-busy', draft.lockBusy ? 'true' : null);
  }

  async function tapLockButton() {
    const action = currentAction();
    const candidate = lockCandidate();
    if (!action || !candidate || draft.lockBusy) return;
    draft.lockBusy = true;
    paintLockButton();
    try {
      if (action.isInProgress !== true && armedChampion()) {
        const answer = await Api.request('/api/champion/disarm', {});
        Notice.show(text(answer.message) || 'Cancelled');
      } else if (action.isInProgress !== true) {
        const answer = await Api.request('/api/champion/arm', { championId: candidate });
        Notice.show(text(answer.message) || 'Will lock in when your turn starts.');
      } else {
        const answer = await Api.request('/api/champion', { championId: candidate, lock: true });
        Notice.show(text(answer.message) || 'Done');
      }
    } catch (error) {
      Notice.failure(error);
    }
    draft.lockBusy = false;
    paintLockButton();
    Feed.poll();
  }

  // ---- Draft board ----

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
      setText(seat.caption, view.caption);
    });
  }

  /** @param {number} locked @param {number} hovering @param {string} caption @returns {SeatView} */
  function seatView(locked, hovering, caption) {
    if (locked > 0) return { image: championImage(locked), name: championName(locked), soft: false, caption };
    if (hovering > 0) {
      return { image: championImage(hovering), name: championName(hovering) + ' (hovering)', soft: true, caption };
    }
    return { image: '', name: 'Not picked yet', soft: true, caption };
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

  function paintBoard() {
    const summary = Feed.summary();
    if (!summary) return;
    const team = list(summary.team).map(object).filter((m) => m !== null);
    paintSeats(byId('teamRows'), teamSeats, team.map((member) => {
      const position = positionLabel(member.position);
      const caption = (member.isMe === true ? 'You' : 'Teammate') + (position ? ' (' + position + ')' : '');
      return seatView(toInt(member.championId), toInt(member.intent), caption);
    }));
    const enemy = list(summary.enemy).map((e) => object(e) ?? {});
    paintSeats(byId('enemyRows'), enemySeats, enemy.map((slot, index) =>
      seatView(toInt(slot.championId), 0, 'Enemy ' + (index + 1))));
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
  function setBoardOpen(open) {
    const toggle = byId('boardToggle');
    show(byId('boardBody'), open);
    setText(toggle, open ? 'Hide' : 'Show');
    setAttr(toggle, 'aria-expanded', String(open));
  }

  // ---- Champion grid ----

  /** @param {Champion[]} champions */
  function buildGrid(champions) {
    if (draft.tiles.length > 0) return;
    const grid = byId('championGrid');
    const tiles = champions.map((champion) => {
      const button = make('button', 'tile');
      button.type = 'button';
      const face = make('span', 'tile-face');
      // The tile is named by the champion's name alone, not the letter standing in for the picture.
      face.setAttribute('aria-hidden', 'true');
      face.append(document.createTextNode(Array.from(champion.name)[0] ?? '?'));
      const url = championImage(champion.id);
      if (url) {
        const image = make('img');
        image.alt = '';
        image.loading = 'lazy';
        image.decoding = 'async';
        image.addEventListener('error', () => image.remove(), { once: true });
        image.src = url;
        face.append(image);
      }
      button.append(face, make('span', 'tile-name', champion.name));
      button.addEventListener('click', () => tapTile(champion.id));
      return { id: champion.id, lowerName: champion.name.toLowerCase(), button };
    });
    grid.append(...tiles.map((tile) => tile.button));
    draft.tiles = tiles;
    filterGrid();
    paintGrid();
  }

  function filterGrid() {
    const search = /** @type {HTMLInputElement} */ (byId('championSearch'));
    const wanted = search.value.trim().toLowerCase();
    for (const tile of draft.tiles) show(tile.button, wanted === '' || tile.lowerName.includes(wanted));
  }

  function paintGrid() {
    if (draft.tiles.length === 0) return;
    const summary = Feed.summary();
    const hovered = toInt(currentAction()?.championId);
    const available = Array.isArray(summary?.available) ? new Set(summary.available.map(toInt)) : null;
    const banned = new Set(list(summary?.bans).map(toInt));
    for (const tile of draft.tiles) {
      const dim = (available !== null && !available.has(tile.id)) || banned.has(tile.id);
      const selected = tile.id === draft.selected;
      setClass(tile.button, 'dim', dim);
      // Banned and unavailable champions can still be tapped; the client has the last word.
      setAttr(tile.button, 'aria-disabled', dim ? 'true' : null);
      setClass(tile.button, 'selected', selected);
      setAttr(tile.button, 'aria-pressed', selected ? 'true' : 'false');
      setClass(tile.button, 'hovered', tile.id === hovered && !selected);
    }
  }

  /** @param {number} id */
  async function tapTile(id) {
    const before = draft.selected;
    draft.selected = id;
    paintGrid();
    paintLockButton();
    if (!currentAction()) {
      Notice.show('No pick or ban available right now', true);
      return;
    }
    try {
      await Api.request('/api/champion', { championId: id, lock: false });
    } catch (error) {
      Notice.failure(error);
      if (Api.isUnreachable(error)) undoTap(id, before);
    }
    Feed.poll();
  }

  /** A hover that never reached the client is no choice: the one before it is. @param {number} id @param {number} before */
  function undoTap(id, before) {
    if (draft.selected !== id) return;
    draft.selected = before;
    paintGrid();
    paintLockButton();
  }

  /** After contact with the PC is back, the client's own hover is the choice again. */
  function followClient() {
    draft.selected = 0;
  }

  function wire() {
    // Folded until the player opens it, so the champions show at first sight.
    setBoardOpen(PhoneStorage.get('boardOpen') === '1');
    byId('boardToggle').addEventListener('click', () => {
      const open = byId('boardBody').hidden;
      setBoardOpen(open);
      PhoneStorage.set('boardOpen', open ? '1' : '0');
    });
    byId('championSearch').addEventListener('input', filterGrid);
    byId('lockButton').addEventListener('click', tapLockButton);
    Tabs.add('champs', 'Champs', byId('champsPanel'));
    Catalogue.onChampions(buildGrid);
    Feed.onState(receiveState);
  }

  return {
    wire,
    followClient,
    /** Tells `handler` of each summary this screen paints. */
    onSummary: summaryPainted.listen,
  };
})();
