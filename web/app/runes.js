// @ts-check
// The rune tab: three segments, the saved pages, League's recommended page
// and a page built rune by rune; each opens fresh when it is shown.
import { ChampSelect } from './champselect.js';
import { Dom } from './dom.js';
import { RuneEditor } from './rune_editor.js';
import { RunePreview } from './rune_preview.js';
import { RuneWriter } from './rune_writer.js';
import { SavedPages } from './saved_pages.js';
import { Tabs } from './tabs.js';

export const Runes = (() => {
  const { byId, show, setClass, setAttr } = Dom;

  const SEGMENTS = [
    { key: 'saved', button: 'segmentSaved', panel: 'savedRunes' },
    { key: 'recommended', button: 'segmentRecommended', panel: 'recommendedRunes' },
    { key: 'custom', button: 'segmentCustom', panel: 'customRunes' },
  ];

  /** @param {string} key */
  function markOpen(key) {
    for (const segment of SEGMENTS) {
      const open = segment.key === key;
      setClass(byId(segment.button), 'open', open);
      setAttr(byId(segment.button), 'aria-selected', String(open));
      show(byId(segment.panel), open);
    }
  }

  /** @param {string} key */
  function openSegment(key) {
    markOpen(key);
    if (key === 'saved') SavedPages.load();
    if (key === 'recommended') RunePreview.load();
    if (key === 'custom') RuneEditor.open();
  }

  function wire() {
    for (const segment of SEGMENTS) byId(segment.button).addEventListener('click', () => openSegment(segment.key));
    markOpen('saved');
    byId('applyRecommended').addEventListener('click', () => RuneWriter.send('/api/runes/recommended', {}));
    RuneWriter.wire();
    RuneEditor.wire();
    // Whatever was written, the saved list shows it next.
    RuneWriter.onWritten(() => SavedPages.load());
    Tabs.add('runes', 'Runes', byId('runesPanel'), () => {
      SavedPages.load();
      if (!byId('recommendedRunes').hidden) RunePreview.load();
    });
    ChampSelect.onSummary(RunePreview.followSummary);
  }

  return { wire };
})();
