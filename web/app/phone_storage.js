// @ts-check
// What the phone remembers between opens. Private browsing may refuse every
// use of storage; then nothing is remembered and nothing fails.
export const PhoneStorage = Object.freeze({
  /** @param {string} key */
  get(key) {
    try { return window.localStorage.getItem(key); } catch { return null; }
  },
  /** @param {string} key @param {string} value */
  set(key, value) {
    try { window.localStorage.setItem(key, value); } catch { /* not remembered */ }
  },
  /** @param {string} key */
  remove(key) {
    try { window.localStorage.removeItem(key); } catch { /* not remembered */ }
  },
});
