// @ts-check
// The screens at the sizes players hold them: champions at first sight on
// 360- and 390-pixel phones, and at 150 % and 200 % zoom of a 390x844 phone
// (260x563 and 195x422 CSS pixels) and in landscape nothing that scrolls
// sideways, whole tab labels, names on two lines before they are cut, a
// bottom bar that leaves the screen to the content, and notices that cover
// nothing they report on. The new states pass the accessibility checks.
const { test, expect } = require('./support/fixtures');
const { checkScreen } = require('./support/screen_checks');

test.describe.configure({ timeout: 180000 });

/** @typedef {import('./support/fixtures').Phone} Phone */
/** @typedef {{x: number, y: number, width: number, height: number}} Box */

/** @param {Box | null} a @param {Box | null} b */
function overlap(a, b) {
  if (!a || !b) return false;
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** The player's ban running, on a phone that never folded or opened the board. @param {Phone} phone */
async function banTurn(phone) {
  await phone.sim.phase('ChampSelect');
  await phone.sim.control('POST', '/sim/advance');
  await phone.signIn();
  await expect(phone.page.locator('#actionBar')).toHaveText('Your turn to ban.');
}

for (const size of [{ width: 390, height: 844 }, { width: 360, height: 800 }]) {
  test.describe(`${size.width}x${size.height}`, () => {
    test.use({ viewport: size });

    test('champion select opens with the search box and a full row of champions in view, the board a tap away',
      async ({ phone, page }) => {
        await banTurn(phone);
        const barTop = (await page.locator('#bottomBar').boundingBox())?.y ?? 0;
        const search = await page.locator('#championSearch').boundingBox();
        expect(search && search.y >= 0 && search.y + search.height <= barTop, 'search box above the bottom bar').toBe(true);
        const firstRow = await page.locator('#championGrid .tile').evaluateAll((tiles) =>
          tiles.slice(0, 4).map((tile) => tile.getBoundingClientRect().bottom));
        expect(firstRow).toHaveLength(4);
        for (const bottom of firstRow) expect(bottom).toBeLessThanOrEqual(barTop);
        // Auto-accept has nothing to do here: the bar is the lock button alone.
        await expect(page.locator('.auto-row')).toBeHidden();
        expect(await page.locator('#bottomBar').evaluate((bar) => bar.getBoundingClientRect().height)).toBeLessThan(110);

        await page.getByRole('button', { name: 'Show' }).tap();
        await expect(page.locator('#teamRows .seat')).toHaveCount(5);
      });
  });
}

const ZOOMED = [
  { name: '150 % zoom', viewport: { width: 260, height: 563 } },
  { name: '200 % zoom', viewport: { width: 195, height: 422 } },
  { name: 'landscape', viewport: { width: 844, height: 390 } },
];

for (const { name, viewport } of ZOOMED) {
  test.describe(name, () => {
    test.use({ viewport });

    test('champion select holds: whole tab labels and header, names on two lines, a slim bottom bar, axe clean',
      async ({ phone, page }) => {
        await banTurn(phone);
        // A hovered champion makes the action bar longer (two lines in landscape):
        // the first row of champions stays above the bottom bar all the same.
        await phone.tile('Ahri').tap();
        await expect(phone.lockButton).toHaveText('Ban Ahri');
        await page.evaluate(() => window.scrollTo(0, 0));
        // The bar's top edge is a fade; the lock button is where it covers.
        const lockTop = (await phone.lockButton.boundingBox())?.y ?? 0;
        const firstTile = await page.locator('#championGrid .tile').first().boundingBox();
        expect((firstTile?.y ?? lockTop) + (firstTile?.height ?? 0), 'first row above the lock button').toBeLessThanOrEqual(lockTop);

        await page.getByRole('button', { name: 'Show' }).tap();
        await expect(page.locator('#teamRows .seat')).toHaveCount(5);
        for (const tab of ['Champs', 'Spells', 'Runes', 'Skins']) {
          await phone.openTab(tab);
          await checkScreen(page);
        }
        await phone.openTab('Runes');
        const cut = await page.evaluate(() => {
          const found = [];
          const labels = document.querySelectorAll('#tabRow .tab, .segments .segment, #phaseLabel, .seat-name, .seat-caption');
          for (const element of labels) {
            // At 200 % zoom the header's label is left to screen readers in champion select.
            if (element.clientWidth <= 1) continue;
            if (element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1) {
              found.push((element.id || element.className) + ': ' + element.textContent);
            }
          }
          return found;
        });
        expect(cut, 'labels cut off').toEqual([]);

        await phone.openTab('Champs');
        const names = await page.locator('#championGrid .tile-name').evaluateAll((elements) => elements
          .filter((element) => element.scrollHeight > element.clientHeight + 1 || element.scrollWidth > element.clientWidth + 1)
          .map((element) => element.textContent));
        expect(names, 'champion names cut off').toEqual([]);
        const bar = await page.locator('#bottomBar').evaluate((element) => element.getBoundingClientRect().height);
        expect(bar, 'bottom bar height').toBeLessThanOrEqual(viewport.height * 0.25);
      });

    test('the waiting screen and the offline band hold, axe clean', async ({ phone, page }) => {
      await phone.sim.phase('Lobby');
      await phone.signIn();
      await phone.expectPhase('In lobby');
      const bar = await page.locator('#bottomBar').evaluate((element) => element.getBoundingClientRect().height);
      expect(bar, 'bottom bar height').toBeLessThanOrEqual(viewport.height * 0.25);
      await page.route('**/api/state', (route) => route.abort('connectionrefused'));
      await expect(page.locator('#offlineBand')).toBeVisible();
      await checkScreen(page);
    });
  });
}

test('notices show at the thumb, clear of the status line, the action bar and the control they report on',
  async ({ phone, page }) => {
    await banTurn(phone);
    await phone.tile('Ahri').tap();
    await phone.lockButton.tap();
    await expect(phone.toast).toHaveText('Locked in the ban.');
    const toast = await phone.toast.boundingBox();
    for (const selector of ['#phaseLabel', '#countdown', '#actionBar', '#lockButton']) {
      expect(overlap(toast, await page.locator(selector).boundingBox()), 'notice over ' + selector).toBe(false);
    }
    const height = page.viewportSize()?.height ?? 0;
    expect((toast?.y ?? 0) + (toast?.height ?? 0), 'notice in the lower half').toBeGreaterThan(height / 2);

    await phone.sim.phase('ReadyCheck');
    await page.locator('#acceptButton').tap();
    await expect(phone.toast).toHaveText('Accepted');
    expect(overlap(await phone.toast.boundingBox(), await page.locator('#acceptButton').boundingBox())).toBe(false);
  });

test('the offline band and the offer to arm again pass the accessibility checks', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect');
  for (let step = 0; step < 3; step++) await phone.sim.control('POST', '/sim/advance');
  await phone.signIn();
  await phone.tile('Ahri').tap();
  await phone.lockButton.tap();
  await expect(phone.lockButton).toHaveClass(/armed/);
  await phone.pickwire.halt();
  await expect(page.locator('#offlineBand')).toBeVisible({ timeout: 5000 });
  await checkScreen(page);
  await phone.pickwire.resume();
  await expect(page.locator('#offerCard')).toBeVisible({ timeout: 10000 });
  await checkScreen(page);
});

/** The player's pick still to come, its wait shown. @param {Phone} phone */
async function pickToCome(phone) {
  await phone.sim.phase('ChampSelect');
  for (let step = 0; step < 3; step++) await phone.sim.control('POST', '/sim/advance');
  await phone.signIn();
  await expect(phone.page.locator('#actionBar')).toHaveText(/^Coming up: your pick\./);
  await expect(phone.page.locator('#turnWait')).toBeVisible();
}

test.describe('200 % zoom of a 390x844 phone', () => {
  test.use({ viewport: { width: 195, height: 422 } });

  // The ban turn has a one-line lock button; a pick to come adds the wait
  // for the turn and a lock button of two lines.
  const TURNS = [
    { name: 'the ban turn', reach: banTurn, lockWords: (/** @type {string} */ name) => 'Ban ' + name },
    { name: 'the pick still to come', reach: pickToCome, lockWords: (/** @type {string} */ name) => 'Lock in ' + name + ' when my turn starts' },
  ];
  for (const turn of TURNS) {
    test(`${turn.name}: a row of champions, the favourites, the search box and the lock button in view, none over another`,
      async ({ phone, page }) => {
        const pinned = ['Ahri', 'Lulu'].map((name) => phone.champion(name).id);
        await page.addInitScript((ids) => localStorage.setItem('favourites', JSON.stringify({ pinned: ids, recent: [] })), pinned);
        await turn.reach(phone);
        await phone.tile('Ahri').tap();
        await expect(phone.lockButton).toHaveText(turn.lockWords('Ahri'));
        await expect(page.locator('#favouriteRow')).toBeVisible();
        await page.evaluate(() => window.scrollTo(0, 0));

        const height = page.viewportSize()?.height ?? 0;
        /** @type {Array<[string, import('@playwright/test').Locator]>} */
        const parts = [
          ['header', page.locator('.top-bar')],
          ['action bar', page.locator('#actionBar')],
          ['board', page.locator('.board')],
          ['tabs', page.locator('#tabRow')],
          ['favourites', page.locator('#favouriteRow')],
          ['search box', page.locator('.search-box')],
          ['first tile', page.locator('#championGrid .tile').first()],
          ['second tile', page.locator('#championGrid .tile').nth(1)],
          ['bottom bar', page.locator('#bottomBar')],
        ];
        if (await page.locator('#turnWait').isVisible()) parts.push(['wait for the turn', page.locator('#turnWait')]);
        const boxes = await Promise.all(parts.map(async ([name, locator]) => /** @type {const} */ ([name, await locator.boundingBox()])));
        for (const [name, box] of boxes) {
          expect(box, name).not.toBeNull();
          expect((box?.y ?? -1) >= 0 && (box?.y ?? 0) + (box?.height ?? 0) <= height, name + ' in view').toBe(true);
        }
        for (let a = 0; a < boxes.length; a++) {
          for (let b = a + 1; b < boxes.length; b++) {
            // The two tiles of a row sit side by side, which the boxes of a row do not overlap either.
            expect(overlap(boxes[a][1], boxes[b][1]), boxes[a][0] + ' over ' + boxes[b][0]).toBe(false);
          }
        }
        await checkScreen(page);

        // A favourite, then the lock: two taps, nothing scrolled.
        await page.locator('#favouriteChips').getByRole('button', { name: 'Lulu', exact: true }).tap();
        await expect(phone.lockButton).toHaveText(turn.lockWords('Lulu'));
        expect(await page.evaluate(() => window.scrollY)).toBe(0);

        // The draft opened takes the whole width again, above the tabs.
        await page.getByRole('button', { name: 'Show' }).tap();
        await expect(page.locator('#teamRows .seat')).toHaveCount(5);
        const board = await page.locator('.board').boundingBox();
        const tabs = await page.locator('#tabRow').boundingBox();
        expect(board && tabs && board.y + board.height <= tabs.y, 'the open draft above the tabs').toBe(true);
      });
  }
});
