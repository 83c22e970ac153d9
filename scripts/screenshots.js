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
    // Favourites pinned on an earlier visit; the picks of this run join them.
    /** @param {import('@playwright/test').BrowserContext} target */
    const pinFavourites = (target) => target.addInitScript((ids) => {
      if (!localStorage.getItem('favourites')) localStorage.setItem('favourites', JSON.stringify({ pinned: ids, recent: [] }));
    }, [103, 117, 222]);
    await pinFavourites(context);
    const page = await context.newPage();
    const label = page.locator('#phaseLabel');
    /** @param {string} name */
    const save = async (name) => {
      await page.screenshot({ path: path.join(outDir, name + '.png') });
      console.log('docs/screenshots/' + name + '.png');
    };
    /** @param {string} name */
    const shoot = async (name) => {
      await page.locator('#toast:not(.show)').waitFor({ state: 'attached' });
      await save(name);
    };
    const picturesLoaded = () => page.waitForFunction(() => [...document.querySelectorAll('#championGrid img, #favouriteRow img, #lockedBar img')]
      .filter((image) => image.getBoundingClientRect().bottom > 0 && image.getBoundingClientRect().top < window.innerHeight)
      .every((image) => /** @type {HTMLImageElement} */ (image).complete));

    await page.goto(pickwire.url());
    await page.locator('#pinInput').fill('123');
    await shoot('sign-in');

    await sim.closeClient();
    await page.goto('about:blank');
    await page.goto(pickwire.url() + '#pin=' + pickwire.pin);
    await label.filter({ hasText: 'League not open' }).waitFor();
    await shoot('league-closed');
    await sim.reopenClient();

    // A ready check that ends unanswered: the lobby keeps a line about it.
    await sim.phase('ReadyCheck');
    await page.locator('#acceptButton', { hasText: 'ACCEPT MATCH' }).waitFor();
    await sim.phase('Lobby');
    await page.locator('#missedLine').waitFor();
    await shoot('missed-match');

    // The ready check with its clock, then accepted by everyone.
    await sim.phase('ReadyCheck');
    await sim.control('POST', '/sim/ready-check', { timer: 3.0 });
    await page.locator('#acceptButton', { hasText: 'ACCEPT MATCH' }).waitFor();
    await page.locator('#readyTimer', { hasText: 'Found' }).waitFor();
    await shoot('ready-check');
    await page.locator('#acceptButton').tap();
    await page.locator('#acceptNote', { hasText: 'Everyone accepted' }).waitFor();
    await shoot('ready-check-accepted');

    // Planning: the player's ban comes up and is armed.
    await sim.phase('ChampSelect');
    await page.locator('#actionBar', { hasText: 'Coming up: your ban.' }).waitFor();
    await page.locator('#championGrid .tile:not(.dim)').nth(1).tap();
    await page.locator('#lockButton', { hasText: 'when my turn starts' }).waitFor();
    await page.locator('#lockButton').tap();
    await page.locator('#lockButton.armed.for-ban').waitFor();
    await page.locator('#championSearch').scrollIntoViewIfNeeded();
    await page.evaluate(() => window.scrollBy(0, -70));
    await shoot('ban-armed');
    await pickwire.api('/api/champion/disarm', {});

    // A draft under way: bans done, the first picks locked, the player's turn with a champion hovered.
    await sim.phase('ChampSelect');
    for (let step = 0; step < 5; step++) await sim.control('POST', '/sim/advance');
    await page.locator('#actionBar', { hasText: 'Your turn to pick.' }).waitFor();
    // One tap that fails while the PC's stream goes on: the error stays, and the phone stays connected.
    await page.route('**/api/champion', (route) => route.abort('connectionreset'), { times: 1 });
    await page.locator('#championGrid .tile:not(.dim)').nth(1).tap();
    await page.locator('#toast.error.show').waitFor();
    await page.locator('#offlineBand').waitFor({ state: 'hidden' });
    await page.locator('#statusDot.on').waitFor();
    await page.evaluate(() => window.scrollTo(0, 0));
    await save('tap-failed');
    await page.locator('#toastDismiss').tap();

    await page.locator('#championGrid .tile:not(.dim)').nth(2).tap();
    await page.locator('#lockButton', { hasText: 'Lock in pick:' }).waitFor();
    await page.locator('#actionBar', { hasText: 'Hovering' }).waitFor();
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot('champion-select');

    // A favourite, one tap from the lock.
    await page.locator('#favouriteChips .favourite:not(.dim)').first().tap();
    await page.locator('#favouriteChips .favourite.selected').waitFor();
    await page.locator('#lockButton', { hasText: 'Lock in pick:' }).waitFor();
    await picturesLoaded();
    await shoot('favourites');

    // A new draft: the player's pick comes later and is armed.
    await sim.phase('ChampSelect');
    for (let step = 0; step < 3; step++) await sim.control('POST', '/sim/advance');
    await page.locator('#actionBar', { hasText: 'Coming up: your pick.' }).waitFor();
    await page.locator('#turnWait').waitFor();
    await page.evaluate(() => window.scrollTo(0, 0));
    await picturesLoaded();
    await shoot('turn-wait');

    // A plan for the pick: its first choice already gone, so the line under
    // the lock button says what the plan goes for instead.
    await page.locator('#planToggle').tap();
    await page.locator('#championGrid .tile.dim').first().tap({ force: true });
    await page.locator('#championGrid .tile:not(.dim)').nth(4).tap();
    await page.locator('#championGrid .tile:not(.dim)').nth(5).tap();
    await page.locator('#planTiming').selectOption('5');
    await page.locator('#planChips .plan-chip').nth(2).waitFor();
    await page.evaluate(() => window.scrollTo(0, 0));
    await picturesLoaded();
    await shoot('plan-editor');
    await page.locator('#planSave').tap();
    await page.locator('#planLine', { hasText: ' next' }).waitFor();
    await page.locator('#boardToggle', { hasText: 'Show' }).tap();
    await page.locator('#boardPlan li').first().waitFor();
    await page.locator('#boardPlan').evaluate((section) => section.scrollIntoView({ block: 'center' }));
    // The saving's notice fades out first: it would sit over the grid.
    await page.waitForFunction(() => getComputedStyle(/** @type {HTMLElement} */ (document.getElementById('toast'))).opacity === '0');
    await shoot('plan-reasons');
    await page.locator('#boardToggle', { hasText: 'Hide' }).tap();
    await pickwire.api('/api/plan', { type: 'pick', championIds: [] });
    await page.locator('#planStatus').waitFor({ state: 'hidden' });
    await page.locator('#championGrid .tile:not(.dim)').nth(3).tap();
    await page.locator('#lockButton', { hasText: 'when my turn starts' }).waitFor();
    await page.locator('#lockButton').tap();
    await page.locator('#lockButton.armed').waitFor();
    await page.locator('#championSearch').scrollIntoViewIfNeeded();
    await page.evaluate(() => window.scrollBy(0, -70));
    await shoot('armed');

    // The armed pick locks in by itself; then the tools below the board.
    for (let step = 0; step < 6; step++) {
      const summary = (await pickwire.api('/api/state')).champSelect;
      if (!summary?.action) break;
      await sim.control('POST', '/sim/advance');
    }
    await page.locator('#actionBar', { hasText: 'Locked in:' }).waitFor();
    // Scrolled down the grid: the bar at the bottom and the mark on the tile still say it.
    await page.locator('#lockedBar').waitFor();
    await page.locator('#championGrid .tile.mine').evaluate((tile) => tile.scrollIntoView({ block: 'center' }));
    await picturesLoaded();
    await shoot('locked-in');
    /** Opens a tab and scrolls its row up under the header. @param {string} name */
    const openTab = async (name) => {
      await page.locator('#tabRow').getByRole('tab', { name }).tap();
      await page.locator('#tabRow').evaluate((row) => {
        window.scrollTo(0, row.getBoundingClientRect().top + window.scrollY - 76);
      });
    };
    /** Scrolls an element up under the header. @param {string} selector */
    const scrollUp = (selector) => page.locator(selector).evaluate((element) => {
      window.scrollTo(0, element.getBoundingClientRect().top + window.scrollY - 76);
    });

    await openTab('Spells');
    await page.locator('#spellGrid1 .chip.chosen').waitFor();
    await page.locator('#saveUsual').tap();
    await page.locator('#usualLine', { hasText: 'Your usual:' }).waitFor();
    await shoot('spells');

    await openTab('Skins');
    await page.locator('#skinList .skin-tile').nth(1).tap();
    await page.locator('#skinList .skin-tile').nth(1).and(page.locator('.chosen')).waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll('#skinList img')]
      .every((image) => /** @type {HTMLImageElement} */ (image).complete));
    await shoot('skins');

    await openTab('Runes');
    await page.locator('#savedRunes .badge').waitFor();
    await shoot('runes-saved');

    await page.locator('#segmentRecommended').tap();
    await page.locator('#recommendedPreview .rune-preview-head').waitFor();
    await scrollUp('#recommendedRunes');
    await shoot('runes-recommended');

    // The custom editor: first half built by hand, then every row chosen.
    await page.locator('#segmentCustom').tap();
    await page.locator('#runeStatus', { hasText: 'Ready to apply.' }).waitFor();
    await page.locator('#clearCustom').tap();
    const editor = page.locator('#runeEditor');
    /** @param {string} label @param {number} index */
    const tapIn = (label, index) => editor.getByRole('group', { name: label, exact: true }).locator('.rune-tile').nth(index).tap();
    await tapIn('Main tree', 2);
    await tapIn('Keystone', 0);
    await tapIn('Main rune 1', 1);
    await tapIn('Main rune 2', 0);
    await scrollUp('#segmentCustom');
    await shoot('runes-custom-half');
    await tapIn('Main rune 3', 2);
    await tapIn('Second tree', 0);
    await tapIn('Second tree row 1', 1);
    await tapIn('Second tree row 3', 0);
    for (const row of [1, 2, 3]) await tapIn('Stat shards row ' + row, row - 1);
    await page.locator('#runeStatus', { hasText: 'Ready to apply.' }).waitFor();
    await scrollUp('#runeEditor h3:text-is("Second tree")');
    await shoot('runes-custom-full');

    // No room for another page: the dialog, with a page chosen.
    await sim.control('POST', '/sim/pages', { limit: 2 });
    await page.locator('#segmentRecommended').tap();
    await page.locator('#applyRecommended').tap();
    await page.locator('#pageDialog').waitFor();
    await page.locator('#pageChoices .row-button').nth(1).tap();
    await page.locator('#pageConfirm').waitFor();
    await page.waitForTimeout(600);
    await shoot('rune-dialog');
    await page.locator('#pageCancel').tap();

    await page.locator('#alertsButton').tap();
    await page.locator('#alertTopic', { hasText: /./ }).waitFor();
    await shoot('alerts');

    // ---- The frame: Pickwire out of reach and back, zoomed text and landscape ----
    await page.locator('#alertsClose').tap();
    await sim.phase('ChampSelect');
    for (let step = 0; step < 3; step++) await sim.control('POST', '/sim/advance');
    await page.locator('#actionBar', { hasText: 'Coming up: your pick.' }).waitFor();
    await page.locator('#tabRow').getByRole('tab', { name: 'Champs' }).tap();
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.locator('#championGrid .tile:not(.dim)').nth(5).tap();
    await page.locator('#lockButton', { hasText: 'when my turn starts' }).tap();
    await page.locator('#lockButton.armed').waitFor();
    await pickwire.halt();
    await page.locator('#offlineBand').waitFor();
    await page.waitForTimeout(3000);
    await shoot('disconnected');
    await pickwire.resume();
    await page.locator('#offerCard').waitFor();
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot('re-arm-offer');

    /**
     * A fresh phone of the given CSS size in the draft as it stands, the action bar saying `bar`.
     * @param {string} name @param {number} width @param {number} height @param {string} bar
     */
    const shootAt = async (name, width, height, bar = 'Your turn to ban.') => {
      const sized = await browser.newContext({ ...phone(width, height), deviceScaleFactor: 2 });
      await pinFavourites(sized);
      await keepOnMachine(sized, { simWeb: sim.web, catalogue: await cdnCatalogue(sim), outside, cdnRequests: [] });
      const other = await sized.newPage();
      await other.goto(pickwire.url() + '#pin=' + pickwire.pin);
      await other.locator('#actionBar', { hasText: bar }).waitFor();
      await other.locator('#championGrid img').first().waitFor();
      // A champion chosen: the lock button shows its words for this turn.
      await other.locator('#favouriteChips .favourite').first().tap();
      await other.evaluate(() => window.scrollTo(0, 0));
      await other.waitForTimeout(500);
      await other.screenshot({ path: path.join(outDir, name + '.png') });
      console.log('docs/screenshots/' + name + '.png');
      await sized.close();
    };
    await sim.phase('ChampSelect');
    await sim.control('POST', '/sim/advance');
    // 150 % and 200 % zoom of a 390x844 phone, and the phone turned.
    await shootAt('zoom-150', 260, 563);
    await shootAt('zoom-200', 195, 422);
    await shootAt('landscape', 844, 390);
    // The player's pick still to come: the wait for the turn and a two-line lock button.
    await sim.phase('ChampSelect');
    for (let step = 0; step < 3; step++) await sim.control('POST', '/sim/advance');
    await shootAt('zoom-200-pick-to-come', 195, 422, 'Coming up: your pick.');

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
