// @ts-check
// Offers to put back what the PC lost without this phone asking: an armed
// lock-in gone while its turn is still to come, or auto-accept switched off
// (Pickwire starts with it off, so a restart loses it). One tap restores it.
import { Announce } from './announce.js';
import { Api } from './api.js';
import { Catalogue } from './catalogue.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const Offers = (() => {
  const { toInt, text, object } = Read;
  const { byId, setText, show } = Dom;

  /** @typedef {{kind: 'arm', actionId: number, championId: number, type: string} | {kind: 'auto'}} Offer */

  /** The arming seen in the last summary, before its turn. @type {{actionId: number, championId: number, type: string} | null} */
  let armedBefore = null;
  /** The action whose arming this phone cancelled itself; its loss is no news. */
  let disarmedHere = NaN;
  /** The auto-accept switch in the last state. */
  let autoBefore = false;
  /** The last position this phone asked for, or null before it asked. @type {boolean | null} */
  let autoSetHere = null;
  /** @type {Offer | null} */
  let offer = null;
  /** Auto-accept lost during champion select, offered once it is over (the switch does nothing there). */
  let autoLost = false;

  /** @param {Offer | null} next */
  function setOffer(next) {
    offer = next;
    show(byId('offerCard'), offer !== null);
    if (!offer) return;
    if (offer.kind === 'arm') {
      const name = Catalogue.championName(offer.championId);
      setText(byId('offerText'), (offer.type === 'ban' ? 'Your ban of ' : 'Your lock-in of ') + name
        + ' is no longer armed on your PC, and your ' + (offer.type === 'ban' ? 'ban' : 'pick') + ' is still to come.');
      setText(byId('offerAct'), 'Arm ' + name + ' again');
    } else {
      setText(byId('offerText'), 'Auto-accept is off. Pickwire turns it off when it restarts.');
      setText(byId('offerAct'), 'Turn auto-accept on');
    }
    Announce.say(byId('offerText').textContent ?? '');
  }

  /** @param {Json} state */
  function followArming(state) {
    const summary = Feed.screen() === 'ChampSelect' ? object(state.champSelect) : null;
    const action = object(summary?.action);
    const actionId = action ? toInt(action.id) : NaN;
    const upcoming = action !== null && action.isInProgress !== true;
    const armed = toInt(object(summary?.armed)?.championId);
    if (offer?.kind === 'arm' && (!upcoming || actionId !== offer.actionId || armed !== 0)) setOffer(null);
    if (Feed.screen() === 'ChampSelect' && !summary) return;  // a state without its summary says nothing of the arming
    const lost = armedBefore !== null && upcoming && actionId === armedBefore.actionId && armed === 0;
    if (lost && armedBefore && armedBefore.actionId !== disarmedHere) setOffer({ kind: 'arm', ...armedBefore });
    armedBefore = upcoming && armed !== 0 ? { actionId, championId: armed, type: text(action?.type) } : null;
  }

  /** @param {Json} state */
  function followAuto(state) {
    const on = state.autoAccept === true;
    if (autoBefore && !on && autoSetHere !== false) autoLost = true;
    if (on) autoLost = false;
    autoBefore = on;
    if (offer?.kind === 'auto' && !autoLost) setOffer(null);
    if (autoLost && offer === null && Feed.screen() !== 'ChampSelect') setOffer({ kind: 'auto' });
  }

  /** @param {Json} state */
  function follow(state) {
    followArming(state);
    followAuto(state);
  }

  /** @param {{path: string, body: unknown}} sent */
  function noteSent(sent) {
    const body = object(sent.body);
    if (sent.path === '/api/champion/disarm') disarmedHere = toInt(object(Feed.summary()?.action)?.id);
    if (sent.path === '/api/champion/arm') disarmedHere = NaN;
    if (sent.path === '/api/auto') autoSetHere = body?.enabled === true;
  }

  async function act() {
    const taken = offer;
    if (!taken) return;
    try {
      if (taken.kind === 'arm') {
        const answer = await Api.request('/api/champion/arm', { championId: taken.championId });
        Notice.show(text(answer.message) || 'Will lock in when your turn starts.');
      } else {
        await Api.request('/api/auto', { enabled: true });
        autoLost = false;
        Notice.show('Auto-accept is on');
      }
      if (offer === taken) setOffer(null);
    } catch (error) {
      Notice.failure(error);
    }
    Feed.poll();
  }

  function dismiss() {
    if (offer?.kind === 'auto') autoLost = false;
    setOffer(null);
  }

  function wire() {
    // After the champion-select screen, which takes the summary first.
    Feed.onState(follow);
    Api.onSending(noteSent);
    byId('offerAct').addEventListener('click', act);
    byId('offerDismiss').addEventListener('click', dismiss);
  }

  return { wire };
})();
