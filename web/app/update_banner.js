// @ts-check
// The banner that says a newer Pickwire is out. Dismissing it hides that
// version for good, or for this open where the phone keeps nothing.
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { PhoneStorage } from './phone_storage.js';
import { Product } from './product.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const UpdateBanner = (() => {
  const { text, object } = Read;
  const { byId, setText, show } = Dom;
  /** The version on show, and the one dismissed on this open. */
  let shown = '';
  let dismissed = '';

  /** @param {Json} state */
  function paint(state) {
    const update = object(state.update);
    const version = text(update?.version);
    const visible = update?.available === true && version !== (PhoneStorage.get('updDismissed') ?? dismissed);
    if (visible) {
      shown = version;
      setText(byId('updateVersion'), version);
    }
    show(byId('updateBanner'), visible);
  }

  function dismiss() {
    dismissed = shown;
    PhoneStorage.set('updDismissed', shown);
    show(byId('updateBanner'), false);
  }

  function wire() {
    Dom.setAttr(byId('updateLink'), 'href', Product.downloadURL);
    byId('updateDismiss').addEventListener('click', dismiss);
    Feed.onState(paint);
  }

  return { wire };
})();
