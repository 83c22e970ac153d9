// @ts-check
// The player's plan as the PC last told it: the champions it holds in order,
// when it locks and what it did, for the action running or to come; and the
// one request that ends it.
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

/** @typedef {{type: string, active: boolean, championIds: number[], lockWithSecondsLeft: number, reasons: string[]}} Plan */

export const PlanState = (() => {
  const { toInt, text, list, object } = Read;

  /** The plan of one kind ("pick" or "ban"); null when there is none. @param {string} type @returns {Plan | null} */
  function ofType(type) {
    const side = object(Feed.plan()?.[type]);
    if (!side) return null;
    return {
      type,
      active: side.active === true,
      championIds: list(side.championIds).map(toInt).filter((id) => id > 0),
      lockWithSecondsLeft: toInt(side.lockWithSecondsLeft),
      reasons: list(side.reasons).map(text).filter((reason) => reason !== ''),
    };
  }

  /** The plan for the player's current action, running or to come; null without one. */
  function current() {
    const type = text(object(Feed.summary()?.action)?.type);
    return type === 'pick' || type === 'ban' ? ofType(type) : null;
  }

  /**
   * An arming stands as a one-champion plan at once, and a plan of that
   * shape reads the same: the lock button says it in the arming's words.
   * @param {Plan} plan
   */
  function isSimple(plan) {
    return plan.championIds.length === 1 && plan.lockWithSecondsLeft === 0;
  }

  /**
   * The plan's choices still open: nobody banned them and League still offers
   * them. The first is the one the plan goes for.
   * @param {Plan} plan
   */
  function openChoices(plan) {
    const summary = Feed.summary();
    const available = Array.isArray(summary?.available) ? new Set(summary.available.map(toInt)) : null;
    const banned = new Set(list(summary?.bans).map(toInt));
    return plan.championIds.filter((id) => !banned.has(id) && (available === null || available.has(id)));
  }

  /** "at once" or "with 5 s left". @param {number} seconds */
  function timing(seconds) {
    return seconds > 0 ? 'with ' + seconds + ' s left' : 'at once';
  }

  /** "1 Ahri, 2 Lux, with 5 s left": the whole plan in a line. @param {Plan} plan */
  function describe(plan) {
    const names = plan.championIds.map((id, index) => (index + 1) + ' ' + Catalogue.championName(id));
    return names.join(', ') + ', ' + timing(plan.lockWithSecondsLeft);
  }

  /** Ends the plan of one kind on the PC, saying how it went. @param {string} type */
  async function cancel(type) {
    try {
      const answer = await Api.request('/api/plan', { type, championIds: [] });
      Notice.show(text(answer.message) || 'Plan cleared.');
    } catch (error) {
      Notice.failure(error);
    }
    Feed.poll();
  }

  return { ofType, current, isSimple, openChoices, timing, describe, cancel };
})();
