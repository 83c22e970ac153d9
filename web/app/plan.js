// @ts-check
// The plan editor in champion select: up to five champions in order for the
// player's current action, and when to lock. While it is open, a tap on a
// tile adds the champion; the list takes the favourites row's place and the
// save button the lock button's, so a row of champions stays in view.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
import { PlanMode } from './plan_mode.js';
import { PlanState } from './plan_state.js';
import { Read } from './read.js';

export const PlanEditor = (() => {
  const { text, object } = Read;
  const { byId, setText, show, setClass, setAttr, make } = Dom;
  const MOST = 5;
  const LATEST = 20;
  const EARLIEST = 5;

  const editor = {
    /** The kind of action the list is for: "pick" or "ban". */
    type: '',
    /** @type {number[]} */
    ids: [],
    /** 0: at once. */
    seconds: 0,
    busy: false,
  };

  /** The player's current action's kind, "" without one. */
  function actionType() {
    const type = text(object(Feed.summary()?.action)?.type);
    return type === 'pick' || type === 'ban' ? type : '';
  }

  function open() {
    const type = actionType();
    if (type === '') return;
    // The plan standing on the PC is the start: editing it is the usual wish.
    const standing = PlanState.ofType(type);
    const keep = standing?.active === true;
    editor.type = type;
    editor.ids = keep ? [...standing.championIds] : [];
    editor.seconds = keep ? standing.lockWithSecondsLeft : 0;
    PlanMode.setOpen(true);
    paint();
  }

  function close() {
    // The focus was in the editor, which goes: it lands on the button that opens it again.
    const focused = document.activeElement;
    const inEditor = focused instanceof HTMLElement && (byId('planRow').contains(focused) || focused.id === 'planSave');
    PlanMode.setOpen(false);
    paint();
    if (inEditor) byId('planToggle').focus();
  }

  /** @param {number} id */
  function add(id) {
    if (editor.ids.includes(id)) {
      Notice.show(Catalogue.championName(id) + ' is on the plan already.');
      return;
    }
    if (editor.ids.length >= MOST) {
      Notice.show('A plan holds at most 5 champions.', true);
      return;
    }
    editor.ids.push(id);
    paint();
    // The new chip and the timing after it come into view in their row; the page itself stays where the tapped tile is.
    const row = byId('planRow');
    row.scrollLeft = row.scrollWidth;
  }

  /** Moves the champion at `index` one place earlier. @param {number} index */
  function moveEarlier(index) {
    if (index <= 0) return;
    const ids = editor.ids;
    [ids[index - 1], ids[index]] = [ids[index], ids[index - 1]];
    paint();
    // The focus follows the champion it was on, or lands on its remove button at the front.
    const chip = byId('planChips').children[index - 1];
    /** @type {HTMLElement | null} */ (chip?.querySelector(index - 1 > 0 ? '.plan-move' : '.plan-remove'))?.focus();
  }

  /** @param {number} index */
  function remove(index) {
    editor.ids.splice(index, 1);
    paint();
    const chips = byId('planChips').children;
    /** @type {HTMLElement | null} */ (chips[Math.min(index, chips.length - 1)]?.querySelector('.plan-remove') ?? null)?.focus();
  }

  /** @param {number} id @param {number} index */
  function makeChip(id, index) {
    const name = Catalogue.championName(id);
    const chip = make('li', 'plan-chip');
    chip.append(make('span', 'plan-chip-name', (index + 1) + ' ' + name));
    if (index > 0) {
      const move = make('button', 'plan-move', '\u2039');
      move.type = 'button';
      move.dataset.view = '';
      move.setAttribute('aria-label', 'Move ' + name + ' earlier');
      move.addEventListener('click', () => moveEarlier(index));
      chip.append(move);
    }
    const drop = make('button', 'plan-remove', '\u00d7');
    drop.type = 'button';
    drop.dataset.view = '';
    drop.setAttribute('aria-label', 'Remove ' + name);
    drop.addEventListener('click', () => remove(index));
    chip.append(drop);
    return chip;
  }

  function paintTiming() {
    const select = /** @type {HTMLSelectElement} */ (byId('planTiming'));
    if (select.options.length === 0) {
      select.append(new Option('At once', '0'));
      for (let seconds = EARLIEST; seconds <= LATEST; seconds++) select.append(new Option('With ' + seconds + ' s left', String(seconds)));
    }
    if (select.value !== String(editor.seconds)) select.value = String(editor.seconds);
  }

  function paint() {
    const isOpen = PlanMode.isOpen();
    const toggle = byId('planToggle');
    show(toggle, isOpen || actionType() !== '');
    setText(toggle, isOpen ? 'Close' : 'Plan');
    setAttr(toggle, 'aria-expanded', String(isOpen));
    show(byId('planRow'), isOpen);
    // The favourites share the row: they come back as the editor closes.
    setClass(byId('favouriteRow'), 'plan-open', isOpen);
    const save = /** @type {HTMLButtonElement} */ (byId('planSave'));
    show(save, isOpen);
    if (!isOpen) return;
    const ban = editor.type === 'ban';
    setText(byId('planRowLabel'), ban ? 'Plan for your ban' : 'Plan for your pick');
    paintTiming();
    // Rebuilt only when the list changed, so a poll leaves the focus where it was.
    const chips = byId('planChips');
    const key = editor.ids.map((id) => id + ':' + Catalogue.championName(id)).join(',');
    if (chips.dataset.key !== key) {
      chips.dataset.key = key;
      chips.replaceChildren(...editor.ids.map(makeChip));
    }
    show(byId('planHint'), editor.ids.length === 0);
    const standing = PlanState.ofType(editor.type)?.active === true;
    setText(save, editor.busy ? 'Saving...' : editor.ids.length === 0 && standing
      ? (ban ? 'Clear the ban plan' : 'Clear the pick plan')
      : (ban ? 'Save the ban plan' : 'Save the pick plan'));
    save.disabled = editor.busy || (editor.ids.length === 0 && !standing);
    setClass(save, 'for-ban', ban);
  }

  async function saveList() {
    if (editor.busy) return;
    editor.busy = true;
    paint();
    try {
      const answer = await Api.request('/api/plan',
        { type: editor.type, championIds: editor.ids, lockWithSecondsLeft: editor.ids.length > 0 ? editor.seconds : 0 });
      Notice.show(text(answer.message) || 'Plan saved.');
      editor.busy = false;
      close();
    } catch (error) {
      Notice.failure(error);
      editor.busy = false;
      paint();
    }
    Feed.poll();
  }

  /** The list was for one action: when that action is gone or another kind comes up, it closes unsaved. */
  function follow() {
    if (PlanMode.isOpen() && actionType() !== editor.type) {
      close();
      return;
    }
    if (!editor.busy) paint();
  }

  function wire() {
    byId('planToggle').addEventListener('click', () => (PlanMode.isOpen() ? close() : open()));
    byId('planSave').addEventListener('click', saveList);
    byId('planTiming').addEventListener('change', (event) => {
      editor.seconds = Number(/** @type {HTMLSelectElement} */ (event.target).value) || 0;
    });
    PlanMode.onTake(add);
    Feed.onState(follow);
  }

  return { wire };
})();
