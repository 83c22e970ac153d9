// @ts-check
// Takes phone-size pictures of the app's screens from the simulated League
// client into docs/screenshots/ (run by `make screenshots`).
const fs = require('node:fs');
const path = require('node:path');
const { chromium: playwright } = require('@playwright/test');
const { Sim, Pickwire, cdnCatalogue, repoRoot } = require('../tests/web/support/servers');
const { keepOnMachine } = require('../tests/web/support/routing');
const { chromium, phone } = require('../tests/web/support/browser');

const outDir = path.join(repoRoot, 'docs', 'screenshots');

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const sim = await Sim.start();
  const pickwire = await Pickwire.start(sim);
  const browser = await playwright.launch(chromium);
  try {
    const context = await browser.newContext({ ...phone(390, 844), deviceScaleFactor: 2 });
    /** @type {string[]} */
    const outside = [];
    await keepOnMachine(context, { simWeb: sim.web, catalogue: await cdnCatalogue(sim), outside, cdnRequests: [] });
    const page = await context.newPage();
    const label = page.locator('#phaseLabel');
    /** @param {string} name */
    const shoot = async (name) => {
      await page.locator('#toast:not(.show)').waitFor({ state: 'attached' });
      await page.screenshot({ path: path.join(outDir, name + '.png') });
      console.log('docs/screenshots/' + name + '.png');
    };

    await page.goto(pickwire.url());
    await page.locator('#pinInput').fill('123');
    await shoot('sign-in');

    await sim.control('POST', '/sim/override', { path: '/lol-gameflow/v1/gameflow-phase', close: true });
    await page.goto('about:blank');
    await page.goto(pickwire.url() + '#pin=' + pickwire.pin);
    await label.filter({ hasText: 'League not open' }).waitFor();
    await shoot('league-closed');
    await sim.control('POST', '/sim/override/clear');

    await sim.phase('ReadyCheck');
    await page.locator('#acceptButton', { hasText: 'ACCEPT MATCH' }).waitFor();
    await shoot('ready-check');

    // A draft under way: bans done, the first picks locked, the player's turn with a champion hovered.
    await sim.phase('ChampSelect');
    for (let step = 0; step < 5; step++) await sim.control('POST', '/sim/advance');
    await page.locator('#actionBar', { hasText: 'Your turn to pick.' }).waitFor();
    await page.locator('#championGrid .tile:not(.dim)').nth(2).tap();
    await page.locator('#lockButton', { hasText: 'Lock in pick:' }).waitFor();
    await page.locator('#actionBar', { hasText: 'Hovering' }).waitFor();
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot('champion-select');

    // A new draft: the player's pick comes later and is armed.
    await sim.phase('ChampSelect');
    for (let step = 0; step < 3; step++) await sim.control('POST', '/sim/advance');
    await page.locator('#actionBar', { hasText: 'Coming up: your pick.' }).waitFor();
    await page.locator('#championGrid .tile:not(.dim)').nth(3).tap();
    await page.locator('#lockButton', { hasText: 'when my turn starts' }).waitFor();
    await page.locator('#lockButton').tap();
    await page.locator('#lockButton.armed').waitFor();
    await page.locator('#championSearch').scrollIntoViewIfNeeded();
    await page.evaluate(() => window.scrollBy(0, -70));
    await shoot('armed');

    if (outside.length > 0) throw new Error('requests that would have left the machine: ' + outside.join(', '));
  } finally {
    await browser.close();
    await pickwire.stop();
    await sim.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
