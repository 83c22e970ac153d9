// @ts-check
// Reading values from the server defensively: a missing or mistyped field
// reads as zero, empty or null, never as an exception.
/** @typedef {Record<string, unknown>} Json */

export const Read = (() => {
  /** @param {unknown} value */
  function toInt(value) {
    return typeof value === 'number' && Number.isFinite(value) ? Math.trunc(value) : 0;
  }
  /** @param {unknown} value */
  function text(value) {
    return typeof value === 'string' ? value : '';
  }
  /** @param {unknown} value @returns {unknown[]} */
  function list(value) {
    return Array.isArray(value) ? value : [];
  }
  /** @param {unknown} value @returns {Json | null} */
  function object(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? /** @type {Json} */ (value) : null;
  }
  return { toInt, text, list, object };
})();
