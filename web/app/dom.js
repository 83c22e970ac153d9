// @ts-check
// Changing the page only where something changed, so focus, scroll and
// running transitions survive a repaint.
export const Dom = (() => {
  /** @param {string} id */
  function byId(id) {
    const element = document.getElementById(id);
    if (!element) throw new Error('missing #' + id);
    return element;
  }
  /** @param {Element} element @param {string} value */
  function setText(element, value) {
    if (element.textContent !== value) element.textContent = value;
  }
  /** @param {HTMLElement} element @param {boolean} visible */
  function show(element, visible) {
    if (element.hidden === visible) element.hidden = !visible;
  }
  /** @param {Element} element @param {string} name @param {boolean} on */
  function setClass(element, name, on) {
    element.classList.toggle(name, on);
  }
  /** @param {Element} element @param {string} name @param {string | null} value null removes it */
  function setAttr(element, name, value) {
    if (element.getAttribute(name) === value) return;
    if (value === null) element.removeAttribute(name);
    else element.setAttribute(name, value);
  }
  /** @param {HTMLImageElement} image @param {string} url empty hides the image */
  function setImage(image, url) {
    if (url && image.getAttribute('src') !== url) image.src = url;
    show(image, url !== '');
  }
  /**
   * Makes `nodes` the container's children in that order, moving only the ones
   * out of place, so a kept button keeps its focus.
   * @param {Element} container @param {Node[]} nodes
   */
  function placeChildren(container, nodes) {
    nodes.forEach((node, index) => {
      const here = container.childNodes[index];
      if (here !== node) container.insertBefore(node, here ?? null);
    });
    while (container.childNodes.length > nodes.length) container.lastChild?.remove();
  }
  /**
   * @template {keyof HTMLElementTagNameMap} K
   * @param {K} tag @param {string} [className] @param {string} [content]
   * @returns {HTMLElementTagNameMap[K]}
   */
  function make(tag, className, content) {
    const element = document.createElement(tag);
    if (className) element.className = className;
    if (content !== undefined) element.textContent = content;
    return element;
  }
  return { byId, setText, show, setClass, setAttr, setImage, placeChildren, make };
})();
