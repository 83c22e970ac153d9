// @ts-check
// The update banner, with Pickwire started while the maker's manifest names a
// newer version whose text carries markup. Its first check runs 8 s after start.
const { test, expect } = require('./support/fixtures');
const { newerVersion } = require('./support/servers');

const NEWER = newerVersion() + '<img src=x id=injected onerror="window.injected=1">';

test.use({ manifestVersion: NEWER });

/** Waits for Pickwire's first reading of the manifest. @param {import('./support/fixtures').Phone} phone */
async function newerVersionKnown(phone) {
  await expect.poll(async () => (await phone.pickwire.api('/api/state')).update.available,
    { timeout: 20000 }).toBe(true);
}

test('a newer version shows the banner with the version as text; dismissed it stays hidden', async ({ phone, page }) => {
  await newerVersionKnown(phone);
  await phone.signIn();
  const banner = page.locator('#updateBanner');
  await expect(banner).toBeVisible();
  await expect(banner.locator('p')).toHaveText(
    `A new version of Pickwire is out (version ${NEWER}). Download it, then replace your old file.`);
  await expect(page.locator('#injected')).toHaveCount(0);
  expect(await page.evaluate(() => /** @type {any} */ (window).injected)).toBeUndefined();
  const link = banner.getByRole('link', { name: 'Download it' });
  await expect(link).toHaveAttribute('href', 'https://pickwire.app/download');
  await expect(link).toHaveAttribute('target', '_blank');
  await expect(link).toHaveAttribute('rel', /noopener/);

  await banner.getByRole('button', { name: 'Dismiss' }).tap();
  await expect(banner).toBeHidden();
  expect(await page.evaluate(() => localStorage.getItem('updDismissed'))).toBe(NEWER);
  await phone.nextState();
  await expect(banner).toBeHidden();
  await page.reload();
  await phone.expectPhase('Idle');
  await expect(banner).toBeHidden();
});

test('a version other than the dismissed one shows the banner again', async ({ phone, page }) => {
  await newerVersionKnown(phone);
  await page.addInitScript(() => localStorage.setItem('updDismissed', '1.1.5'));
  await phone.signIn();
  await expect(page.locator('#updateBanner')).toBeVisible();
  await expect(page.locator('#updateVersion')).toHaveText(NEWER);
});

test('the feedback link names the running version', async ({ phone, page }) => {
  await phone.signIn();
  await phone.expectPhase('Idle');
  const version = (await phone.pickwire.api('/api/state')).version;
  await expect(page.getByRole('link', { name: 'Send feedback or report a problem' })).toHaveAttribute('href',
    'mailto:support@pickwire.app?subject=' + encodeURIComponent(`Pickwire feedback (v${version})`));
});

test('before any state the links already carry the product\'s addresses', async ({ phone, page }) => {
  await phone.open('');
  await expect(page.locator('#pinScreen')).toBeVisible();
  await expect(page.locator('#feedbackLink')).toHaveAttribute('href', 'mailto:support@pickwire.app?subject=Pickwire%20feedback');
  await expect(page.locator('#updateLink')).toHaveAttribute('href', 'https://pickwire.app/download');
});
