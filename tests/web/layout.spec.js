// @ts-check
// Every screen at phone width: an accessibility pass, tap targets of at least
// 44 by 44 CSS pixels, and nothing that scrolls sideways.
const { test, expect } = require('./support/fixtures');
const { checkScreen } = require('./support/screen_checks');
const { newerVersion } = require('./support/servers');
const { loadAppModule } = require('./support/app_module');

test.use({ manifestVersion: newerVersion() });
// One accessibility pass walks the whole page and takes seconds on a busy machine.
test.describe.configure({ timeout: 180000 });

/** @typedef {import('./support/fixtures').Phone} Phone */

test('sign-in', async ({ phone, page }) => {
  await phone.open('');
  await expect(page.locator('#pinScreen')).toBeVisible();
  await checkScreen(page);
  await page.locator('#pinInput').fill('000000');
  await page.getByRole('button', { name: 'Connect' }).tap();
  await expect(page.locator('#pinError')).toHaveText('Wrong PIN');
  await checkScreen(page);
});

test('League closed, with a notice', async ({ phone, page }) => {
  await phone.sim.closeClient();
  await phone.signIn();
  await phone.expectPhase('League not open');
  await page.route('**/api/auto', (route) => route.abort('connectionrefused'));
  await page.locator('.auto-row').tap();
  await expect(phone.toast).toHaveClass(/show/);
  await checkScreen(page);
});

test('waiting in the queue, with the update banner', async ({ phone, page }) => {
  await phone.sim.phase('Matchmaking');
  await expect.poll(async () => (await phone.pickwire.api('/api/state')).update.available,
    { timeout: 20000 }).toBe(true);
  await phone.signIn();
  await phone.expectPhase('In queue');
  await expect(page.locator('#updateBanner')).toBeVisible();
  await checkScreen(page);
});

test('ready check, before and after accepting', async ({ phone, page }) => {
  await phone.sim.phase('ReadyCheck');
  await phone.signIn();
  await expect(page.locator('#acceptButton')).toHaveText('ACCEPT MATCH');
  await checkScreen(page);
  await page.locator('#acceptButton').tap();
  await expect(page.locator('#acceptButton')).toHaveText('ACCEPTED');
  await checkScreen(page);
});

test('champion select: the board open, dimmed tiles, a selection and an arming', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect');
  await phone.sim.control('POST', '/sim/advance');
  await phone.signIn();
  await expect(page.locator('#actionBar')).toHaveText('Your turn to ban.');
  await checkScreen(page);
  await phone.sim.control('POST', '/sim/advance');
  await phone.sim.control('POST', '/sim/advance');
  await expect(page.locator('#championGrid .tile.dim').first()).toBeVisible();
  await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
  const free = page.locator('#championGrid .tile:not(.dim)').first();
  await free.tap();
  await phone.lockButton.tap();
  await expect(phone.lockButton).toHaveClass(/armed/);
  await page.getByRole('button', { name: 'Show' }).tap();
  await expect(page.locator('#boardBody')).toBeVisible();
  await checkScreen(page);
  await page.getByPlaceholder('Search champions').fill('zzz');
  await checkScreen(page);
});

test('champion-select tools: spells and the three rune segments', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect', { queue: 'aram' });
  await phone.signIn();
  await expect(page.locator('#actionBar')).toContainText('Locked in:');

  await phone.openTab('Spells');
  await expect(page.locator('#spellGrid2 .chip.chosen')).toHaveCount(1);
  await checkScreen(page);

  await phone.openTab('Runes');
  await expect(page.locator('#savedRunes .badge')).toHaveText('ACTIVE');
  await checkScreen(page);
  await page.getByRole('tab', { name: 'Recommended' }).tap();
  await checkScreen(page);
  await page.getByRole('tab', { name: 'Custom' }).tap();
  await expect(page.locator('#runeStatus')).toHaveText('Ready to apply.');
  await checkScreen(page);
});

test('champion-select tools: the rune page dialog and the skin list', async ({ phone, page }) => {
  await phone.sim.control('POST', '/sim/pages', { limit: 2 });
  await phone.sim.phase('ChampSelect', { queue: 'aram' });
  await phone.signIn();
  await phone.openTab('Runes');
  await page.getByRole('tab', { name: 'Recommended' }).tap();
  await page.getByRole('button', { name: 'Apply recommended runes' }).tap();
  await expect(page.locator('#pageDialog')).toBeVisible();
  await checkScreen(page);
  await page.locator('#pageChoices .row-button').first().tap();
  await expect(page.locator('#pageConfirm')).toBeVisible();
  await checkScreen(page);
  await page.getByRole('button', { name: 'Cancel' }).tap();

  await phone.openTab('Skins');
  await expect(page.locator('#skinList .skin-tile.chosen')).toHaveCount(1);
  await checkScreen(page);
});

test('the alerts panel', async ({ phone, page }) => {
  await phone.signIn();
  await page.getByRole('button', { name: 'Alerts' }).tap();
  await expect(page.locator('#alertTopic')).not.toBeEmpty();
  await checkScreen(page);
});

test.describe('notices', () => {
  const LONG = 'Your rune page was saved, but League took a while to answer, so check the page on your PC before the game starts.';

  test('a success goes after a few seconds, longer when it says more; an error stays until dismissed or replaced',
    async ({ phone, page }) => {
      await page.clock.install();
      await phone.signIn();
      await phone.expectPhase('Idle');
      const loaded = await loadAppModule(page, 'notice.js');
      await page.evaluate((name) => /** @type {any} */ (window)[name].Notice.wire(), loaded);
      /** @param {string} message @param {boolean} isError */
      const notice = (message, isError) => page.evaluate(([name, m, e]) => /** @type {any} */ (window)[name].Notice.show(m, e),
        /** @type {[string, string, boolean]} */ ([loaded, message, isError]));

      await notice('Accepted', false);
      await expect(phone.toast).toHaveClass(/show/);
      await expect(phone.toast.getByRole('button', { name: 'Dismiss' })).toBeHidden();
      await page.clock.runFor(3000);
      await expect(phone.toast).not.toHaveClass(/show/);

      await notice(LONG, false);
      await page.clock.runFor(3000);
      await expect(phone.toast).toHaveClass(/show/);
      await page.clock.runFor(7000);
      await expect(phone.toast).not.toHaveClass(/show/);

      await notice('League did not accept the spell change.', true);
      await page.clock.runFor(60000);
      await expect(phone.toast).toHaveClass(/show/);
      await checkScreen(page);
      // A newer notice replaces it, and goes in its own time.
      await notice('Accepted', false);
      await expect(phone.toast).toHaveText('Accepted');
      await expect(phone.toast).not.toHaveClass(/error/);
      await page.clock.runFor(3000);
      await expect(phone.toast).not.toHaveClass(/show/);

      await notice('League did not accept the spell change.', true);
      await phone.toast.getByRole('button', { name: 'Dismiss' }).tap();
      await expect(phone.toast).not.toHaveClass(/show/);
    });
});
