// @ts-check
// The feedback link: a mail to support whose subject names the running
// version once the PC has said it.
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Product } from './product.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const FeedbackLink = (() => {
  function link() {
    return /** @type {HTMLAnchorElement} */ (Dom.byId('feedbackLink'));
  }

  /** @param {string} subject */
  function mailTo(subject) {
    return 'mailto:' + Product.supportMail + '?subject=' + encodeURIComponent(subject);
  }

  /** @param {Json} state */
  function paint(state) {
    const version = Read.text(state.version);
    if (!version) return;
    const href = mailTo('Pickwire feedback (v' + version + ')');
    if (link().href !== href) link().href = href;
  }

  function wire() {
    link().href = mailTo('Pickwire feedback');
    Feed.onState(paint);
  }

  return { wire };
})();
