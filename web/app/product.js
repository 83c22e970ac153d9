// @ts-check
// The product's fixed addresses. The program writes them into the document it
// serves (the "product" block), from the same constants its C++ side uses.
export const Product = (() => {
  const block = document.getElementById('product');
  /** @type {Record<string, unknown>} */
  let values = {};
  try {
    values = JSON.parse(block?.textContent ?? '');
  } catch {
    // A document that was not served by the program: the addresses stay empty.
  }
  /** @param {string} key */
  const read = (key) => (typeof values[key] === 'string' ? /** @type {string} */ (values[key]) : '');
  return Object.freeze({
    /** The static-data CDN the pictures come from. */
    cdnBase: read('cdnBase'),
    supportMail: read('supportMail'),
    downloadURL: read('downloadURL'),
  });
})();
