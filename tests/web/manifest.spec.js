// @ts-check
// The web app manifest as Chromium reads it for "Add to Home screen": no
// errors, the colours of the app, and icons the browser loads at their sizes.
const { test, expect } = require('./support/fixtures');

test('Chromium reads the manifest without errors and loads every icon it names', async ({ phone, page }) => {
  await phone.open('');
  await expect(page.locator('#pinScreen')).toBeVisible();

  const cdp = await page.context().newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest', {});
  expect(manifest.url).toBe(phone.pickwire.url() + 'manifest.webmanifest');
  expect(manifest.errors).toEqual([]);
  const data = JSON.parse(manifest.data);
  expect(data).toMatchObject({ name: 'Pickwire', short_name: 'Pickwire', start_url: '/', display: 'standalone' });
  const theme = await page.locator('meta[name="theme-color"]').getAttribute('content');
  expect(data.theme_color).toBe(theme);

  // Each icon, loaded as the page's own image, under the page's own policy.
  const loaded = await page.evaluate(async (icons) => Promise.all(icons.map((/** @type {{src: string}} */ icon) =>
    new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
      image.onerror = () => resolve('failed');
      image.src = icon.src;
    }))), data.icons);
  expect(loaded).toEqual(data.icons.map((/** @type {{sizes: string}} */ icon) => icon.sizes));
  expect(new Set(data.icons.map((/** @type {{purpose: string}} */ icon) => icon.purpose))).toEqual(new Set(['any', 'maskable']));
});
