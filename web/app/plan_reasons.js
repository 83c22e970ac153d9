// @ts-check
// What the plan did, live: its latest reason in one line under the lock
// button with a button that cancels it, and both plans with all their
// reasons in the draft board.
import { Catalogue } from './catalogue.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { PlanMode } from './plan_mode.js';
import { PlanState } from './plan_state.js';
/** @typedef {import('./plan_state.js').Plan} Plan */

export const PlanReasons = (() => {
  const { byId, setText, show, make } = Dom;
  let boardKey = '';

  /**
   * The line shows what the lock button does not say: the plan's latest
   * reason, or the whole plan while there is none yet. An arming, or a plan
   * of its shape, is said whole by the button until something happens.
   */
  function paintLine() {
    const plan = Feed.screen() === 'ChampSelect' && !PlanMode.isOpen() ? PlanState.current() : null;
    const reason = plan?.reasons.at(-1) ?? '';
    const shown = plan !== null && (reason !== '' || (plan.active && !PlanState.isSimple(plan)));
    show(byId('planStatus'), shown);
    setText(byId('planLine'), !plan || !shown ? '' : reason || 'Plan: ' + PlanState.describe(plan));
    show(byId('planCancel'), shown && plan?.active === true);
  }

  /** @param {Plan} plan */
  function boardSide(plan) {
    const side = make('div', 'board-plan-side');
    const kind = plan.type === 'ban' ? 'Ban' : 'Pick';
    const head = make('p', 'board-plan-head');
    head.append(make('strong', '', kind + (plan.active ? ':' : ' (done):')), document.createTextNode(' ' + PlanState.describe(plan)));
    side.append(head);
    if (plan.reasons.length > 0) {
      const reasons = make('ul', 'board-plan-reasons');
      reasons.append(...plan.reasons.map((reason) => make('li', '', reason)));
      side.append(reasons);
    }
    return side;
  }

  function paintBoard() {
    const plans = Feed.screen() === 'ChampSelect'
      ? [PlanState.ofType('ban'), PlanState.ofType('pick')].filter((plan) => plan !== null && plan.championIds.length > 0)
      : [];
    const key = JSON.stringify(plans.map((plan) => [plan, plan?.championIds.map(Catalogue.championName)]));
    if (key === boardKey) return;
    boardKey = key;
    show(byId('boardPlan'), plans.length > 0);
    byId('boardPlanSides').replaceChildren(...plans.map((plan) => boardSide(/** @type {Plan} */ (plan))));
  }

  function paint() {
    paintLine();
    paintBoard();
  }

  function wire() {
    byId('planCancel').addEventListener('click', () => {
      const plan = PlanState.current();
      if (plan) PlanState.cancel(plan.type);
    });
    Feed.onState(paint);
    PlanMode.onChange(paint);
  }

  return { wire };
})();
