// @ts-check
// The handlers an owner tells when something it owns has changed.
/**
 * @template T
 * @typedef {{listen: (handler: (value: T) => void) => void, tell: (value: T) => void}} Listeners
 */

export const Signal = Object.freeze({
  /** @template T @returns {Listeners<T>} */
  create() {
    /** @type {Array<(value: T) => void>} */
    const handlers = [];
    return {
      listen(handler) { handlers.push(handler); },
      tell(value) { for (const handler of handlers) handler(value); },
    };
  },
});
