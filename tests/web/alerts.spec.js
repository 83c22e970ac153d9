// @ts-check
// The alerts panel against Pickwire's alert settings and the simulator's ntfy
// endpoint: the switches, a new topic, copying the topic, the ntfy link and
// the test alert.
const { test, expect } = require('./support/fixtures');

/** @typedef {import('./support/fixtures').Phone} Phone */

/** Every alert on (the settings outlive a test in this Pickwire), then the panel open. @param {Phone} phone */
async function openPanel(phone) {
  await phone.pickwire.api('/api/notify', { match: true, ban: true, pick: true });
  await phone.signIn();
  await phone.page.getByRole('button', { name: 'Alerts' }).tap();
  const panel = phone.page.getByRole('dialog', { name: 'Phone alerts' });
  await expect(panel).toBeVisible();
  await expect(phone.page.locator('#alertTopic')).toHaveText((await phone.pickwire.api('/api/notify')).topic);
  return panel;
}

test('a switch sends only its own key, and flips back when the change fails', async ({ phone, page }) => {
  const panel = await openPanel(phone);
  const match = panel.getByRole('switch', { name: 'Match found' });
  const ban = panel.getByRole('switch', { name: 'My turn to ban' });
  const pick = panel.getByRole('switch', { name: 'My turn to pick' });
  for (const input of [match, ban, pick]) await expect(input).toBeChecked();

  const answer = page.waitForResponse((response) => response.url().endsWith('/api/notify')
    && response.request().method() === 'POST');
  await ban.tap();
  expect(await (await answer).json()).toMatchObject({ match: true, ban: false, pick: true });
  expect(phone.sentTo('/api/notify')).toEqual([{ ban: false }]);
  await expect(ban).not.toBeChecked();
  await expect(match).toBeChecked();
  await expect(pick).toBeChecked();
  expect(await phone.pickwire.api('/api/notify')).toMatchObject({ match: true, ban: false, pick: true });

  await page.route('**/api/notify', (route) => route.request().method() === 'POST'
    ? route.fulfill({ status: 500, json: { error: 'Unexpected error: disk full' } }) : route.fallback());
  await match.tap();
  await expect(phone.toast).toHaveText('Unexpected error: disk full');
  await expect(phone.toast).toHaveClass(/error/);
  await expect(match).toBeChecked();

  await panel.getByRole('button', { name: 'Close' }).tap();
  await expect(panel).toBeHidden();
});

test('a new topic, asked first, changes the chip and the link at once, and the test alert goes to it', async ({ phone, page }) => {
  const panel = await openPanel(phone);
  const before = await phone.pickwire.api('/api/notify');
  const link = panel.getByRole('link', { name: 'Open in ntfy' });
  await expect(link).toHaveAttribute('href', before.link);
  await expect(page.locator('#alertServer')).toHaveText(before.server);
  // Not ntfy's own server: the step says how to reach this one.
  await expect(panel.locator('.steps')).toContainText(`Turn on "Use another server" and enter ${before.server}.`);
  await expect(panel.locator('.steps')).not.toContainText('Leave the server as is');

  // A new topic cuts off the one ntfy follows: only after a yes.
  await panel.getByRole('button', { name: 'Make a new topic' }).tap();
  const question = page.locator('#newTopicConfirm');
  await expect(question).toContainText('A new topic stops alerts to the topic your ntfy app follows now.');
  await panel.getByRole('button', { name: 'No, keep my topic' }).tap();
  await expect(question).toBeHidden();
  expect(phone.sentTo('/api/notify/reset')).toEqual([]);
  expect((await phone.pickwire.api('/api/notify')).topic).toBe(before.topic);

  await panel.getByRole('button', { name: 'Make a new topic' }).tap();
  await panel.getByRole('button', { name: 'Yes, make a new topic' }).tap();
  await expect(phone.toast).toHaveText('New topic made. Subscribe to it in ntfy.');
  await expect(question).toBeHidden();
  const after = await phone.pickwire.api('/api/notify');
  expect(after.topic).not.toBe(before.topic);
  await expect(page.locator('#alertTopic')).toHaveText(after.topic);
  await expect(link).toHaveAttribute('href', 'ntfy://' + after.server + '/' + after.topic);

  await panel.getByRole('button', { name: 'Send test alert' }).tap();
  await expect(phone.toast).toHaveText('Test alert sent');
  const sent = await phone.sim.control('GET', '/sim/ntfy');
  expect(sent.map((/** @type {{topic: string, body: string}} */ alert) => [alert.topic, alert.body]))
    .toEqual([[after.topic, 'Test alert. Notifications are working.']]);
});

test('the test alert against an unreachable ntfy server shows the one failure sentence', async ({ phone }) => {
  const panel = await openPanel(phone);
  const { topic } = await phone.pickwire.api('/api/notify');
  await phone.sim.control('POST', '/sim/override', { method: 'POST', path: '/' + topic, close: true });
  await panel.getByRole('button', { name: 'Send test alert' }).tap();
  await expect(phone.toast).toHaveText('Could not reach the notification server. Check the PC\'s internet connection.');
  await expect(phone.toast).toHaveClass(/error/);
});

test('copying the topic: copied, or refused by the browser', async ({ phone, page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const panel = await openPanel(phone);
  const { topic } = await phone.pickwire.api('/api/notify');
  const copy = panel.getByRole('button', { name: 'Copy topic' });

  await copy.tap();
  await expect(phone.toast).toHaveText('Topic copied. Paste it in ntfy.');
  await expect(phone.toast).not.toHaveClass(/error/);
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(topic);

  await page.evaluate(() => { document.execCommand = () => false; });
  await phone.clearToast();
  await copy.tap();
  await expect(phone.toast).toHaveText('Press and hold the topic, then tap Copy.');
  await expect(phone.toast).toHaveClass(/error/);

  await page.evaluate(() => { document.execCommand = () => { throw new Error('not allowed'); }; });
  await phone.clearToast();
  await copy.tap();
  await expect(phone.toast).toHaveText('Press and hold the topic, then tap Copy.');
  // The field made for copying is gone again.
  await expect(page.locator('textarea')).toHaveCount(0);
});

test('the ntfy link: a notice 1.5 s later when no app took over, none when one did', async ({ phone, page }) => {
  await page.clock.install();
  const panel = await openPanel(phone);
  const link = panel.getByRole('link', { name: 'Open in ntfy' });
  await expect(link).toHaveAttribute('href', /^ntfy:\/\//);
  // The page's part is the check after the tap; handing ntfy:// to the OS is
  // the browser's, and headless Chromium's hand-off can hold the tap forever.
  // So the tap reaches the page's own listener, then stops short of leaving.
  await page.evaluate(() => document.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('a[href^="ntfy:"]')) event.preventDefault();
  }));
  // From here the page's time moves only when the test moves it.
  await page.clock.pauseAt(Date.now() + 5000);

  await link.tap();
  await page.clock.runFor(1400);
  await expect(phone.toast).not.toHaveClass(/show/);
  await page.clock.runFor(200);
  await expect(phone.toast).toHaveText('Nothing opened? Install ntfy first, or use Copy topic.');
  await expect(phone.toast).toHaveClass(/error/);
  // An error waits for the player.
  await page.clock.runFor(30000);
  await expect(phone.toast).toHaveClass(/show/);
  await phone.toast.getByRole('button', { name: 'Dismiss' }).tap();
  await expect(phone.toast).not.toHaveClass(/show/);

  // The ntfy app opened: the page went out of view.
  await page.evaluate(() => Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true }));
  await link.tap();
  await page.clock.runFor(2000);
  await expect(phone.toast).not.toHaveClass(/show/);
});

test('the panel closes on the back gesture and on Escape, staying in the app; Close stays in reach', async ({ phone, page }) => {
  const panel = await openPanel(phone);
  const address = page.url();
  await page.goBack();
  await expect(panel).toBeHidden();
  await expect(page.locator('#appScreen')).toBeVisible();
  expect(page.url()).toBe(address);
  await expect(page.getByRole('button', { name: 'Alerts' })).toHaveAttribute('aria-expanded', 'false');

  await page.getByRole('button', { name: 'Alerts' }).tap();
  await expect(panel).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(panel).toBeHidden();
  // Closed by Escape, the panel left its history entry: back now leaves nothing open and the app stays.
  await page.getByRole('button', { name: 'Alerts' }).tap();
  await expect(panel).toBeVisible();
  await page.locator('#alertsPanel').evaluate((layer) => layer.scrollTo(0, layer.scrollHeight));
  const close = panel.getByRole('button', { name: 'Close' });
  await expect(close).toBeInViewport();
  await close.tap();
  await expect(panel).toBeHidden();
  expect(page.url()).toBe(address);
  await expect(page.locator('#appScreen')).toBeVisible();
});

test('the connect page and the alerts panel name the ntfy button alike', async ({ phone }) => {
  const connect = await (await fetch(phone.pickwire.url() + 'connect')).text();
  const named = /tap &ldquo;([^&]+)&rdquo; under Alerts/.exec(connect);
  expect(named, 'the connect page names a button under Alerts').not.toBeNull();
  const panel = await openPanel(phone);
  await expect(panel.getByRole('link', { name: named?.[1], exact: true })).toBeVisible();
});
