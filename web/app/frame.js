// @ts-check
// The frame around the screens: the style sheet lays out by the screen on
// show (the bottom bar is slim in champion select, where auto-accept has
// nothing to do), and the content and the notice keep clear of the bottom
// bar whatever its height at the phone's text size.
import { Dom } from './dom.js';
import { Feed } from './feed.js';

export const Frame = (() => {
  function measureBar() {
    const height = Math.ceil(Dom.byId('bottomBar').getBoundingClientRect().height);
    document.documentElement.style.setProperty('--bar-height', height + 'px');
  }

  function wire() {
    Feed.onState(() => Dom.setAttr(Dom.byId('appScreen'), 'data-screen', Feed.screen()));
    new ResizeObserver(measureBar).observe(Dom.byId('bottomBar'));
  }

  return { wire };
})();
