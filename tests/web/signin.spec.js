// @ts-check
// Signing in: the connect link, the PIN screen, refusals, and phone storage.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, expect } = require('./support/fixtures');
const { Pickwire } = require('./support/servers');

/** The link in the connect page's QR code, read with zbarimg. @param {Pickwire} pickwire */
async function connectLink(pickwire) {
  const page = await (await fetch(pickwire.url() + 'connect')).text();
  const png = /data:image\/png;base64,([A-Za-z0-9+/=]+)/.exec(page);
  if (!png) throw new Error('no QR code on the connect page');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pkw-qr-'));
  try {
    fs.writeFileSync(path.join(dir, 'qr.png'), Buffer.from(png[1], 'base64'));
    return execFileSync('zbarimg', ['--raw', '-q', path.join(dir, 'qr.png')], { stdio: ['ignore', 'pipe', 'ignore'] })
      .toString().trim();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the connect link signs in and stores the PIN; the bare address signs in later', async ({ phone, page }) => {
  await phone.sim.phase('Lobby');
  await phone.open('#pin=' + phone.pickwire.pin);
  await expect(page.locator('#pinScreen')).toBeHidden();
  await phone.expectPhase('In lobby');
  expect(await page.evaluate(() => localStorage.getItem('benchpin'))).toBe(phone.pickwire.pin);
  // The fragment stays, so a home-screen shortcut made now keeps the PIN.
  expect(new URL(page.url()).hash).toBe('#pin=' + phone.pickwire.pin);

  await phone.open('');
  await expect(page.locator('#pinScreen')).toBeHidden();
  await phone.expectPhase('In lobby');
});

test('the link in the connect page\'s QR code signs in', async ({ phone, page }) => {
  const link = new URL(await connectLink(phone.pickwire));
  expect(link.hash).toBe('#pin=' + phone.pickwire.pin);
  expect(link.pathname).toBe('/');
  // The code names the PC's LAN address; the test stays on loopback.
  await page.goto(phone.pickwire.url() + link.hash);
  await expect(page.locator('#pinScreen')).toBeHidden();
  await phone.expectPhase('Idle');
});

test('without a PIN the PIN screen shows and nothing is asked of the PC', async ({ phone, page }) => {
  await phone.open('');
  await expect(page.locator('#pinScreen')).toBeVisible();
  await expect(page.locator('#appScreen')).toBeHidden();
  await expect(page.locator('#pinError')).toHaveText('');
  await expect(page.locator('#pinInput')).toBeFocused();
  expect(phone.apiRequests).toEqual([]);
});

test('a wrong typed PIN shows "Wrong PIN" and sends nothing more until Connect', async ({ phone, page }) => {
  await page.clock.install();
  await phone.open('');
  await page.locator('#pinInput').fill('000000');
  await page.getByRole('button', { name: 'Connect' }).tap();
  await expect(page.locator('#pinError')).toHaveText('Wrong PIN');
  await expect(page.locator('#pinScreen')).toBeVisible();
  // The wrong digits are gone, the box ready for the right ones.
  await expect(page.locator('#pinInput')).toHaveValue('');
  await expect(page.locator('#pinInput')).toBeFocused();
  await page.clock.runFor(10000);
  expect(phone.apiRequests).toEqual(['GET /api/champions']);

  // The right PIN, with blanks around it as a phone keyboard may add them.
  await page.locator('#pinInput').fill(' ' + phone.pickwire.pin + ' ');
  await page.getByRole('button', { name: 'Connect' }).tap();
  await phone.expectPhase('Idle');
  expect(await page.evaluate(() => localStorage.getItem('benchpin'))).toBe(phone.pickwire.pin);
});

test('a stale PIN in the link is refused once and never again replaces the typed one', async ({ phone, page }) => {
  const stale = phone.pickwire.pin === '111111' ? '222222' : '111111';
  await phone.open('#pin=' + stale);
  await expect(page.locator('#pinError')).toHaveText('Wrong PIN');

  await page.locator('#pinInput').fill(phone.pickwire.pin);
  await page.getByRole('button', { name: 'Connect' }).tap();
  await phone.expectPhase('Idle');

  // The home-screen shortcut still holds the old link.
  phone.apiAnswers.length = 0;
  await page.reload();
  await phone.expectPhase('Idle');
  await expect(page.locator('#pinScreen')).toBeHidden();
  expect(await page.evaluate(() => localStorage.getItem('benchpin'))).toBe(phone.pickwire.pin);
  expect(phone.apiAnswers.filter((answer) => answer.endsWith(' 401'))).toEqual([]);
});

test('a stale link opened once never replaces a working stored PIN', async ({ phone, page }) => {
  const stale = phone.pickwire.pin === '111111' ? '222222' : '111111';
  await phone.open('');
  await page.locator('#pinInput').fill(phone.pickwire.pin);
  await page.getByRole('button', { name: 'Connect' }).tap();
  await phone.expectPhase('Idle');

  await page.goto('about:blank');
  await phone.open('#pin=' + stale);
  await phone.expectPhase('Idle');
  await expect(page.locator('#pinScreen')).toBeHidden();
  expect(await page.evaluate(() => localStorage.getItem('benchpin'))).toBe(phone.pickwire.pin);

  await page.goto('about:blank');
  await phone.open('');
  await phone.expectPhase('Idle');
  await expect(page.locator('#pinScreen')).toBeHidden();
});

test('a link with a new PIN replaces an old stored one', async ({ phone, page }) => {
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('benchpin', '999999');
      sessionStorage.setItem('seeded', '1');
    }
  });
  await phone.open('#pin=' + phone.pickwire.pin);
  await phone.expectPhase('Idle');
  expect(await page.evaluate(() => localStorage.getItem('benchpin'))).toBe(phone.pickwire.pin);
});

test('too many wrong PINs show the server\'s message', async ({ phone, page }) => {
  // A Pickwire of its own: the lock-out holds every loopback client of that process.
  const pickwire = await Pickwire.start(phone.sim);
  try {
    phone.pickwire = pickwire;
    await phone.open('');
    for (let attempt = 1; attempt <= 5; attempt++) {
      await page.locator('#pinInput').fill('00000' + attempt);
      const answer = page.waitForResponse('**/api/champions');
      await page.getByRole('button', { name: 'Connect' }).tap();
      expect((await answer).status()).toBe(401);
      await expect(page.locator('#pinError')).toHaveText('Wrong PIN');
    }
    await page.locator('#pinInput').fill(pickwire.pin);
    await page.getByRole('button', { name: 'Connect' }).tap();
    await expect(page.locator('#pinError')).toHaveText('Too many wrong PINs. Wait 5 minutes and try again.');
    await expect(page.locator('#appScreen')).toBeHidden();
  } finally {
    await pickwire.stop();
  }
});

test('a PIN refused while the app polls stops the polling', async ({ phone, page }) => {
  await page.clock.install();
  const first = await Pickwire.start(phone.sim);
  const port = first.port;
  let second = null;
  try {
    phone.pickwire = first;
    await phone.signIn();
    await phone.expectPhase('Idle');
    // The PC starts again with a new PIN on the same address.
    await first.stop();
    second = await Pickwire.start(phone.sim, { pin: '135790', port });
    await page.clock.runFor(1500);
    await expect(page.locator('#pinError')).toHaveText('Wrong PIN');
    const sent = phone.apiRequests.length;
    await page.clock.runFor(10000);
    expect(phone.apiRequests.length).toBe(sent);
  } finally {
    await first.stop();
    await second?.stop();
  }
});

test('without phone storage (private browsing) the app still works', async ({ phone, page }) => {
  await page.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', {
      get() { throw new DOMException('The storage is off.', 'SecurityError'); },
    });
  });
  const errors = /** @type {string[]} */ ([]);
  page.on('pageerror', (error) => errors.push(error.message));
  await phone.sim.phase('ChampSelect');
  await phone.open('#pin=' + phone.pickwire.pin);
  await phone.expectPhase('Champion select');
  // Folded at first; the toggle works without storage to remember it.
  await page.locator('#boardToggle').tap();
  await expect(page.locator('#boardBody')).toBeVisible();
  expect(errors).toEqual([]);
});

test('a PIN of letters, symbols and spaces signs in from the link and from the box', async ({ phone, page }) => {
  const pin = 'Pick wire#7&x=%';
  const pickwire = await Pickwire.start(phone.sim, { pin });
  try {
    phone.pickwire = pickwire;
    const link = new URL(await connectLink(pickwire));
    await page.goto(pickwire.url() + link.hash);
    await phone.expectPhase('Idle');
    expect(await page.evaluate(() => localStorage.getItem('benchpin'))).toBe(pin);

    // Cleared where the app does not run: a running app stores its PIN again
    // with the next state, which may come between the clearing and the reload.
    await page.goto(pickwire.url() + 'manifest.webmanifest');
    await page.evaluate(() => localStorage.clear());
    await phone.open('');
    await expect(page.locator('#pinInput')).toHaveAttribute('inputmode', 'numeric');
    await page.getByRole('button', { name: 'My PIN has letters' }).tap();
    await expect(page.locator('#pinInput')).toHaveAttribute('inputmode', 'text');
    await expect(page.locator('#pinInput')).toBeFocused();
    await page.locator('#pinInput').fill(pin);
    await page.getByRole('button', { name: 'Connect' }).tap();
    await phone.expectPhase('Idle');
  } finally {
    await pickwire.stop();
  }
});

test('a PIN a phone cannot send is caught on the phone', async ({ phone, page }) => {
  await phone.open('');
  await page.locator('#pinInput').fill('caf\u00e9');
  await page.getByRole('button', { name: 'Connect' }).tap();
  await expect(page.locator('#pinError')).toHaveText('A PIN has only plain letters, digits and symbols');
  await expect(page.locator('#pinScreen')).toBeVisible();
  expect(phone.apiRequests).toEqual([]);
});

test('the phone asks for a device token, keeps the one the PC gives it and sends it beside the PIN', async ({ phone, page }) => {
  /** @type {Array<string | undefined>} */
  const sent = [];
  /** @type {Array<string | undefined>} */
  const asked = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname !== '/api/state') return;
    sent.push(request.headers()['x-device']);
    asked.push(request.headers()['x-device-wanted']);
  });
  await phone.signIn();
  await phone.expectPhase('Idle');
  const token = await page.evaluate(() => localStorage.getItem('device'));
  expect(token).toMatch(/^[0-9a-f]{32}$/);
  await page.reload();
  await phone.expectPhase('Idle');
  expect(sent[0]).toBeUndefined();
  expect(asked[0]).toBe('1');
  expect(sent.at(-1)).toBe(token);
  // A request that does not ask (a script with the PIN) gets none.
  const plain = await page.evaluate(async (pin) => {
    const response = await fetch('/api/state', { headers: { 'X-Pin': pin } });
    return response.headers.get('X-Device-Token');
  }, phone.pickwire.pin);
  expect(plain).toBeNull();
});

// Another site open on the phone can make its browser request the API, but
// never with the PIN header; such requests must not lock the player out.
test('requests from a page of another site neither lock the phone out nor frame the pages', async ({ phone, page }) => {
  const pickwire = await Pickwire.start(phone.sim);
  try {
    phone.pickwire = pickwire;
    const api = pickwire.url() + 'api/state';
    await page.setContent(Array.from({ length: 12 }, (_, i) => `<img src="${api}?${i}">`).join(''));
    // (A fetch with an X-Pin header needs a preflight, refused by the router
    // tests; with request routing on, Playwright answers preflights itself.)
    await page.evaluate(async (url) => {
      for (let i = 0; i < 6; i++) await fetch(url, { mode: 'no-cors', method: 'POST', body: '{}' }).catch(() => {});
    }, api);
    expect(phone.apiRequests.filter((request) => request.endsWith(' /api/state')).length).toBe(18);
    phone.apiAnswers.length = 0;
    await page.setContent(`<iframe id="app" src="${pickwire.url()}"></iframe>` +
      `<iframe id="connect" src="${pickwire.url()}connect"></iframe>`);
    for (const id of ['app', 'connect']) {
      const frame = await (await page.locator('#' + id).elementHandle())?.contentFrame();
      expect(await frame?.locator('body').textContent().catch(() => '')).not.toContain('Pickwire');
    }

    const violations = /** @type {string[]} */ ([]);
    await page.exposeFunction('reportViolation', (/** @type {string} */ what) => violations.push(what));
    await page.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (event) => {
        // @ts-ignore: added by the test
        window.reportViolation(event.violatedDirective + ' ' + event.blockedURI);
      });
    });
    await phone.signIn();
    await phone.expectPhase('Idle');
    expect(phone.apiAnswers.filter((answer) => / 4\d\d$/.test(answer))).toEqual([]);
    expect(violations).toEqual([]);
  } finally {
    await pickwire.stop();
  }
});
