// @ts-check
// Debian's Chromium as a phone, the same for the tests, the screenshots and
// the benchmarks. Playwright never downloads a browser here.
const { devices } = require('@playwright/test');

const chromium = {
  executablePath: process.env.PKW_CHROMIUM || '/usr/bin/chromium',
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // Nothing but loopback resolves, whatever Chromium might try on its own.
    '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.*',
  ],
};

/** A phone of the given size in CSS pixels, with touch. @param {number} width @param {number} height */
function phone(width, height) {
  return {
    ...devices['Pixel 7'],
    viewport: { width, height },
    hasTouch: true,
    isMobile: true,
  };
}

module.exports = { chromium, phone };
