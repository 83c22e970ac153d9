// @ts-check
// One of the phone app's modules, bundled on its own and loaded into a page
// beside the app, for a test that drives the module directly. It works on
// the page's own elements; its state is its own, not the app's copy's.
const path = require('node:path');
const esbuild = require('esbuild');

const appDir = path.join(__dirname, '..', '..', '..', 'web', 'app');

/**
 * Loads `file` (and what it imports) into the page, and returns the name of
 * the global object that holds its exports.
 * @param {import('@playwright/test').Page} page
 * @param {string} file
 */
async function loadAppModule(page, file) {
  const globalName = 'moduleUnderTest_' + path.basename(file, '.js');
  const built = esbuild.buildSync({
    entryPoints: [path.join(appDir, file)], bundle: true, format: 'iife', globalName, write: false, logLevel: 'warning',
    // The page evaluates the bundle inside a function: the name is put on the window by hand.
    footer: { js: `window.${globalName} = ${globalName};` },
  });
  await page.evaluate(built.outputFiles[0].text);
  return globalName;
}

module.exports = { loadAppModule };
