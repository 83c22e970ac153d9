// @ts-check
// Whether the plan editor is open. While it is, a tap on a champion tile
// adds that champion to the plan instead of hovering it; the grid and the
// lock button ask here, and the editor takes the taps.
import { Signal } from './signal.js';
/** @template T @typedef {import('./signal.js').Listeners<T>} Listeners */

export const PlanMode = (() => {
  let open = false;
  /** @type {Listeners<boolean>} */
  const changed = Signal.create();
  /** @type {Listeners<number>} */
  const tapped = Signal.create();

  /** @param {boolean} value */
  function setOpen(value) {
    if (open === value) return;
    open = value;
    changed.tell(value);
  }

  return {
    isOpen: () => open,
    setOpen,
    /** Tells `handler` each time the editor opens or closes. */
    onChange: changed.listen,
    /** A tile tapped while the editor is open. @param {number} id */
    take: (id) => tapped.tell(id),
    onTake: tapped.listen,
  };
})();
