// @ts-check
// The champion-select screen: the action bar, the champion grid (built once),
// the lock button and the locked-in bar in the bottom bar. Each summary also
// repaints the draft board, and the tools of the other tabs repaint their
// parts of it through `onSummary`.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { Countdown } from './countdown.js';
import { Dom } from './dom.js';
import { DraftBoard } from './draft_board.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
import { PlanMode } from './plan_mode.js';
import { PlanState } from './plan_state.js';
import { Read } from './read.js';
import { Signal } from './signal.js';
import { Tabs } from './tabs.js';
/** @typedef {import('./catalogue.js').Champion} Champion */
/** @typedef {import('./read.js').Json} Json */
/** @template T @typedef {import('./signal.js').Listeners<T>} Listeners */

/** @typedef {{id: number, lowerName: string, button: HTMLButtonElement, spoken: HTMLElement}} Tile */

export const ChampSelect = (() => {
  const { toInt, text, list, object } = Read;
  const { byId, setText, show, setClass, setAttr, make } = Dom;
  const { championName, championImage } = Catalogue;

  const draft = {
    /** The champion tapped on this phone for the current action; 0 for none. */
    selected: 0,
    /** Whether a summary has shown the tapped champion hovered in the client. */
    selectedReached: false,
    /** The action id of the last summary: undefined before the first one, null for "no action". */
    /** @type {number | null | undefined} */
    lastActionId: undefined,
    /** @type {number | undefined} */
    lastNoteSeq: undefined,
    lockBusy: false,
    /** What the lock button says while its request runs ("Locking..."), then its result for a moment. */
    lockProgress: '',
    /** @type {{text: string, failed: boolean, until: number} | null} */
    lockResult: null,
    /** @type {Tile[]} */
    tiles: [],
    actionBarKey: '',
    /** Which timer the countdown shows: its stage, the player's action, the seats acting on it. */
    /** @type {{phase: string, actionId: number | null, acting: Set<number>} | null} */
    timer: null,
    /** Whether a summary of this champion select has been painted. */
    inDraft: false,
    /** Whether the player's own turn was running at the last summary. */
    turnRunning: false,
  };
  /** @type {Listeners<Json>} */
  const summaryPainted = Signal.create();
  /** @type {Listeners<number>} */
  const choiceChanged = Signal.create();
  /** The layout of a phone on its side (app.css): the draft on the left, the tools on the right. */
  const sideBySide = window.matchMedia('(orientation: landscape) and (max-height: 520px)');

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
    const newAction = actionId !== draft.lastActionId;
    if (newAction) {
      draft.selected = 0;
      draft.lastActionId = actionId;
    }
    // Once the client shows the tapped champion, the client leads: a later
    // hover made on the PC replaces the tap here, so phone and PC agree.
    // A new draft, and the start of the player's turn, call for a champion:
    // whatever tool was open before, the champions show.
    const turnRunning = action?.isInProgress === true;
    if (!draft.inDraft || (turnRunning && !draft.turnRunning)) Tabs.open('champs');
    draft.inDraft = true;
    draft.turnRunning = turnRunning;
    const hovered = toInt(action?.championId);
    if (draft.selected !== 0 && hovered === draft.selected) draft.selectedReached = true;
    else if (draft.selected !== 0 && draft.selectedReached) draft.selected = 0;
    const timer = object(summary.timer);
    const msLeft = toInt(timer?.msLeft);
    const sameTimer = isSameTimer(text(timer?.phase), actionId, newAction, list(summary.acting));
    // Red time is the player's own: another seat's clock running out is no alarm.
    if (timer?.isInfinite === true) Countdown.hide();
    else if (msLeft !== 0) Countdown.set(msLeft, toInt(timer?.totalMs), action?.isInProgress === true, sameTimer);

    paintActionBar();
    paintLockButton();
    summaryPainted.tell(summary);
    DraftBoard.paint();
    paintGrid();

    const note = object(object(summary.armed)?.note);
    if (note && toInt(note.seq) !== draft.lastNoteSeq) {
      draft.lastNoteSeq = toInt(note.seq);
      const noteText = text(note.text);
      Notice.show(noteText, noteText.includes('Could not'));
    }
  }

  /**
   * Whether a summary reads the same timer as the last one: the same stage
   * and action, and nobody acting who was not acting before. A new group of
   * picks brings new seats; within one, seats only leave as they lock.
   * @param {string} phase @param {number | null} actionId @param {boolean} newAction @param {unknown[]} acting
   */
  function isSameTimer(phase, actionId, newAction, acting) {
    const seats = new Set(acting.map((entry) => toInt(object(entry)?.cellId)));
    const before = draft.timer;
    draft.timer = { phase, actionId, acting: seats };
    return before !== null && !newAction && before.phase === phase && [...seats].every((cell) => before.acting.has(cell));
  }

  function leaveChampSelect() {
    draft.inDraft = false;
    draft.turnRunning = false;
    draft.timer = null;
    draft.selected = 0;
    Countdown.stop();
    show(byId('lockButton'), false);
    paintLockedBar();
  }

  // ---- Action bar ----

  /**
   * Parts of the bar's line: [bold?, text, secondary?]; names are always plain
   * text. A secondary part repeats what the lock button or the grid shows, and
   * gives way on a screen too short for it.
   * @returns {Array<[boolean, string, boolean?]>}
   */
  function actionBarParts() {
    const action = currentAction();
    if (action) {
      const verb = action.type === 'ban' ? 'ban' : 'pick';
      /** @type {Array<[boolean, string, boolean?]>} */
      const parts = action.isInProgress === true
        ? [[true, 'Your turn to ' + verb + '.']]
        : [[true, 'Coming up: your ' + verb + '.'], [false, ' You can hover now.', true]];
      const hovered = toInt(action.championId);
      if (hovered !== 0) parts.push([false, ' Hovering ' + championName(hovered) + (verb === 'ban' ? ' to ban.' : '.'), true]);
      return parts;
    }
    /** @type {Array<[boolean, string, boolean?]>} */
    const parts = finalPhase() ? [[true, 'Final phase.'], [false, ' ']] : [];
    const locked = lockedChampion();
    if (locked !== 0) {
      const where = sideBySide.matches ? 'to the right' : 'below';
      return [...parts, [true, 'Locked in:'], [false, ' ' + championName(locked) + '. Set spells and runes ' + where + '.']];
    }
    if (finalPhase()) return [...parts, [false, 'The game starts when the timer ends.']];
    return [[false, 'Waiting for your turn.']];
  }

  /** The draft's last stage: every pick is in and the timer runs down to the game. */
  function finalPhase() {
    return text(object(Feed.summary()?.timer)?.phase) === 'FINALIZATION';
  }

  function paintActionBar() {
    const parts = actionBarParts();
    const key = JSON.stringify(parts);
    if (key === draft.actionBarKey) return;
    draft.actionBarKey = key;
    const bar = byId('actionBar');
    setClass(bar, 'for-ban', currentAction()?.type === 'ban');
    bar.replaceChildren(...parts.map(([bold, words, secondary]) =>
      bold ? make('strong', '', words) : secondary ? make('span', 'secondary', words) : document.createTextNode(words)));
  }

  // ---- Lock button ----

  /** The champion the button would act on: the one tapped here, else the one hovered in the client. */
  function lockCandidate() {
    return draft.selected || toInt(currentAction()?.championId);
  }

  function armedChampion() {
    return toInt(object(Feed.summary()?.armed)?.championId);
  }

  /** The plan waiting for the turn of this action, which a tap on the button cancels; null without one. @param {Json} action */
  function waitingPlan(action) {
    if (action.isInProgress === true || armedChampion() !== 0) return null;
    const plan = PlanState.current();
    return plan?.active === true && plan.championIds.length > 0 ? plan : null;
  }

  /** The lock button's words for its action, before any request. @param {Json} action */
  function lockLabel(action) {
    const ban = action.type === 'ban';
    const candidate = lockCandidate();
    const armed = armedChampion();
    const plan = waitingPlan(action);
    if (plan) {
      // The first choice still open is the one the plan goes for; a one-champion plan at once reads as an arming.
      const first = PlanState.openChoices(plan)[0] ?? plan.championIds[0];
      const when = plan.lockWithSecondsLeft > 0 ? 'with ' + plan.lockWithSecondsLeft + ' s left' : 'when your turn starts';
      return (ban ? 'Banning ' : 'Locking ') + championName(first) + ' ' + when + '. Tap to cancel';
    }
    if (!candidate) return ban ? 'Choose a champion to ban' : 'Choose a champion to pick';
    if (action.isInProgress === true) return ban ? 'Ban ' + championName(candidate) : 'Lock in pick: ' + championName(candidate);
    if (armed) {
      // The arming lives on the PC: while it cannot be reached, only its last word is known.
      if (!Feed.reachable()) return 'Armed on your PC when last seen. Can\'t confirm while your PC is unreachable.';
      return (ban ? 'Banning ' : 'Locking ') + championName(armed) + ' when your turn starts. Tap to cancel';
    }
    return (ban ? 'Ban ' : 'Lock in ') + championName(candidate) + ' when my turn starts';
  }

  function paintLockButton() {
    const button = /** @type {HTMLButtonElement} */ (byId('lockButton'));
    const action = currentAction();
    const result = draft.lockResult && draft.lockResult.until > performance.now() ? draft.lockResult : null;
    // A result outlives its action: "Banned." shows even after the ban is done.
    // The plan editor's save button takes the button's place while it is open.
    show(button, (action !== null || result !== null) && !PlanMode.isOpen());
    paintLockedBar();
    if (!action && !result) return;
    const candidate = lockCandidate();
    const armed = armedChampion() !== 0 || (action !== null && waitingPlan(action) !== null);
    const beforeTurn = action?.isInProgress !== true;
    const label = draft.lockBusy ? draft.lockProgress : result ? result.text : action ? lockLabel(action) : '';
    setText(button, label);
    button.disabled = !action || (!candidate && !armed) || draft.lockBusy;
    setClass(button, 'armed', action !== null && armed && beforeTurn && !draft.lockBusy && !result);
    setClass(button, 'for-ban', action?.type === 'ban');
    setClass(button, 'busy', draft.lockBusy);
    setClass(button, 'failed', !draft.lockBusy && result?.failed === true);
    setAttr(button, 'aria-busy', draft.lockBusy ? 'true' : null);
  }

  /** The player's locked champion; 0 before the lock. */
  function lockedChampion() {
    return toInt(object(Feed.summary()?.me)?.championId);
  }

  /**
   * Once the player's champion is locked and the button has nothing more to
   * do, the bar keeps saying so, however far the player scrolls.
   */
  function paintLockedBar() {
    const locked = lockedChampion();
    const shown = Feed.screen() === 'ChampSelect' && locked !== 0 && byId('lockButton').hidden;
    show(byId('lockedBar'), shown);
    if (!shown) return;
    setText(byId('lockedName'), championName(locked));
    if (byId('lockedFace').dataset.champion !== String(locked)) {
      const face = championFace(locked, 'locked-face');
      face.id = 'lockedFace';
      face.dataset.champion = String(locked);
      byId('lockedFace').replaceWith(face);
    }
  }

  /** Shows a request's outcome on the button itself for a moment. @param {string} words @param {boolean} failed */
  function showLockResult(words, failed) {
    const shownFor = 1800;
    draft.lockResult = { text: words, failed, until: performance.now() + shownFor };
    window.setTimeout(() => {
      if (draft.lockResult && draft.lockResult.until <= performance.now()) {
        draft.lockResult = null;
        paintLockButton();
      }
    }, shownFor + 50);
  }

  async function tapLockButton() {
    if (draft.lockBusy) return;
    // A hover still on its way reaches the client first, as the taps came:
    // sent side by side, the lock could overtake it and the late hover be refused.
    await hoverSent;
    const action = currentAction();
    const candidate = lockCandidate();
    if (!action || draft.lockBusy) return;
    const ban = action.type === 'ban';
    const beforeTurn = action.isInProgress !== true;
    const disarming = beforeTurn && armedChampion() !== 0;
    const cancelling = waitingPlan(action) !== null;
    if (!candidate && !cancelling) return;
    draft.lockBusy = true;
    draft.lockResult = null;
    draft.lockProgress = disarming || cancelling ? 'Cancelling...' : beforeTurn ? 'Arming...' : ban ? 'Banning...' : 'Locking...';
    paintLockButton();
    try {
      if (cancelling) {
        const answer = await Api.request('/api/plan', { type: text(action.type), championIds: [] });
        Notice.show(text(answer.message) || 'Plan cleared.');
      } else if (disarming) {
        const answer = await Api.request('/api/champion/disarm', {});
        Notice.show(text(answer.message) || 'Cancelled');
      } else if (beforeTurn) {
        const answer = await Api.request('/api/champion/arm', { championId: candidate });
        Notice.show(text(answer.message) || 'Will lock in when your turn starts.');
        // Armed during a turn that had just begun: the server locked at once.
        if (answer.locked === true) showLockResult(ban ? 'Banned ' + championName(candidate) : 'Locked in ' + championName(candidate), false);
      } else {
        const answer = await Api.request('/api/champion', { championId: candidate, lock: true });
        Notice.show(text(answer.message) || 'Done');
        showLockResult(answer.locked === true ? (ban ? 'Banned ' : 'Locked in ') + championName(candidate) : text(answer.message), false);
      }
    } catch (error) {
      Notice.failure(error);
      if (!Api.isPinFailure(error)) showLockResult(Api.messageOf(error), true);
    }
    draft.lockBusy = false;
    paintLockButton();
    Feed.poll();
  }

  // ---- Champion grid ----

  /**
   * A champion's picture over the first letter of its name, which shows
   * until the picture loads, or for good when it fails. Hidden from screen
   * readers: the button holding it is named by the champion's name.
   * @param {number} id @param {string} className
   */
  function championFace(id, className) {
    const face = make('span', className);
    face.setAttribute('aria-hidden', 'true');
    face.append(document.createTextNode(Array.from(championName(id))[0] ?? '?'));
    const url = championImage(id);
    if (url) {
      const image = make('img');
      image.alt = '';
      image.loading = 'lazy';
      image.decoding = 'async';
      image.addEventListener('error', () => image.remove(), { once: true });
      image.src = url;
      face.append(image);
    }
    return face;
  }

  /** @param {Champion[]} champions */
  function buildGrid(champions) {
    if (draft.tiles.length > 0) return;
    const grid = byId('championGrid');
    const tiles = champions.map((champion) => {
      const button = make('button', 'tile');
      button.type = 'button';
      const face = championFace(champion.id, 'tile-face');
      // Why a dimmed tile is dimmed, for screen readers: the dimming says it to the eye.
      const spoken = make('span', 'visually-hidden');
      button.append(face, make('span', 'tile-name', champion.name), spoken);
      button.addEventListener('click', () => tapTile(champion.id));
      return { id: champion.id, lowerName: champion.name.toLowerCase(), button, spoken };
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
    // One mark only: the champion the lock button acts on, whether tapped
    // here or hovered in the client, in the colour of the action.
    const chosen = lockCandidate();
    const ban = currentAction()?.type === 'ban';
    const available = Array.isArray(summary?.available) ? new Set(summary.available.map(toInt)) : null;
    const banned = new Set(list(summary?.bans).map(toInt));
    const mine = lockedChampion();
    for (const tile of draft.tiles) {
      const isBanned = banned.has(tile.id);
      const isMine = tile.id === mine;
      const dim = !isMine && ((available !== null && !available.has(tile.id)) || isBanned);
      setText(tile.spoken, isMine ? '(your pick, locked in)' : isBanned ? '(banned)' : dim ? '(not available)' : '');
      setClass(tile.button, 'mine', isMine);
      const selected = tile.id === chosen;
      setClass(tile.button, 'dim', dim);
      // Banned and unavailable champions can still be tapped; the client has the last word.
      setAttr(tile.button, 'aria-disabled', dim ? 'true' : null);
      setClass(tile.button, 'selected', selected);
      setClass(tile.button, 'for-ban', selected && ban);
      setAttr(tile.button, 'aria-pressed', selected ? 'true' : 'false');
    }
    choiceChanged.tell(chosen);
  }

  /** The last hover a tile tap sent, settled once the PC answered it. @type {Promise<void>} */
  let hoverSent = Promise.resolve();

  /** @param {number} id */
  async function tapTile(id) {
    if (PlanMode.isOpen()) {
      PlanMode.take(id);
      return;
    }
    const before = draft.selected;
    draft.selected = id;
    draft.selectedReached = false;
    paintGrid();
    paintLockButton();
    if (!currentAction()) {
      Notice.show('No pick or ban available right now', true);
      return;
    }
    const hover = Api.request('/api/champion', { championId: id, lock: false });
    hoverSent = hover.then(() => undefined, () => undefined);
    try {
      await hover;
    } catch (error) {
      // The client kept its old hover: the mark goes back to it.
      if (draft.selected === id) draft.selected = 0;
      paintGrid();
      paintLockButton();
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
    DraftBoard.wire();
    byId('championSearch').addEventListener('input', filterGrid);
    byId('lockButton').addEventListener('click', tapLockButton);
    Feed.onUnreachable(paintLockButton);
    sideBySide.addEventListener('change', paintActionBar);
    Feed.onReconnect(paintLockButton);
    PlanMode.onChange(paintLockButton);
    Tabs.add('champs', 'Champs', byId('champsPanel'));
    Catalogue.onChampions(buildGrid);
    Feed.onState(receiveState);
  }

  return {
    wire,
    followClient,
    /** Tells `handler` of each summary this screen paints. */
    onSummary: summaryPainted.listen,
    face: championFace,
    /** Chooses a champion for the player's action, as a tap on its tile does. */
    choose: tapTile,
    /** The champion the lock button acts on; 0 for none. */
    candidate: lockCandidate,
    /** Tells `handler` the champion the lock button acts on whenever the grid's mark is painted. */
    onChoice: choiceChanged.listen,
  };
})();
