// @ts-check
// The checks every screen must pass: no serious or critical accessibility
// finding, tap targets of at least 44 by 44 CSS pixels, nothing that scrolls
// sideways.
const AxeBuilder = require('@axe-core/playwright').default;
const { expect } = require('@playwright/test');

/** @param {import('@playwright/test').Page} page */
async function checkScreen(page) {
  // The app has no frames, so one axe.run in the page does (the library's
  // default finishes every check in a new blank page, a browser process
  // started per check); only the violations are read.
  const results = await new AxeBuilder({ page }).setLegacyMode().options({ resultTypes: ['violations'] }).analyze();
  const grave = results.violations
    .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
    .map((violation) => `${violation.id}: ${violation.nodes.map((node) => `${node.target.join(' ')} (${node.failureSummary})`).join(', ')}`);
  expect(grave, 'serious or critical accessibility violations').toEqual([]);

  const small = await page.evaluate(() => {
    const found = [];
    for (const element of document.querySelectorAll('button, a[href], input, select, textarea, [role="switch"]')) {
      const target = element.closest('label') ?? element;
      const box = target.getBoundingClientRect();
      const visible = box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
      if (!visible || element.closest('[hidden]')) continue;
      if (box.width < 44 || box.height < 44) {
        found.push(`${element.tagName.toLowerCase()}#${element.id || ''}.${element.className} "${(element.textContent ?? '').trim().slice(0, 30)}" ${Math.round(box.width)}x${Math.round(box.height)}`);
      }
    }
    return found;
  });
  expect(small, 'tap targets under 44 by 44 CSS pixels').toEqual([]);

  const sideways = await page.evaluate(() => ({
    page: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    body: document.body.scrollWidth - document.body.clientWidth,
  }));
  expect(sideways, 'content wider than the screen').toEqual({ page: 0, body: 0 });
}

module.exports = { checkScreen };
