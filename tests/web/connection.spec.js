// @ts-check
// The phone when Pickwire cannot be reached: stopped and started again, frozen,
// or the phone's own network cut. Said plainly within 5 s, the countdown
// stopped, taps refused with a sentence, and on return the screen rebuilt from
// the client's truth, with a lost arming or auto-accept offered back.
const { test, expect } = require('./support/fixtures');

/** @typedef {import('./support/fixtures').Phone} Phone */

const REFUSED = 'Cannot reach your PC, so nothing was sent. Try again once it is back.';
const UNREACHABLE = 'Cannot reach your PC. Check that Pickwire is running and this phone is on the same Wi-Fi.';
const ARMED_UNCONFIRMED = 'Armed on your PC when last seen. Can\'t confirm while your PC is unreachable.';

/** @param {Phone} phone */
const band = (phone) => phone.page.locator('#offlineBand');

/** The player's pick still to come, with Ahri armed for it from the phone. @param {Phone} phone */
async function armAhri(phone) {
  await phone.sim.phase('ChampSelect');
  for (let step = 0; step < 3; step++) await phone.sim.control('POST', '/sim/advance');
  await phone.signIn();
  await expect(phone.page.locator('#actionBar')).toContainText('Coming up: your pick.');
  await phone.tile('Ahri').tap();
  await expect(phone.lockButton).toHaveText('Lock in Ahri when my turn starts');
  await phone.lockButton.tap();
  await expect(phone.lockButton).toHaveText('Locking Ahri when your turn starts. Tap to cancel');
}

/** The API requests that changed something, sent since `from`. @param {Phone} phone @param {number} from */
const postsSince = (phone, from) => phone.apiRequests.slice(from).filter((request) => request.startsWith('POST'));

for (const push of [false, true]) {
  test.describe(push ? 'following the pushed state' : 'polling', () => {
    test.use({ push });

    test('Pickwire stopped mid-draft: said within 5 s, taps refused, the lost arming offered again after its restart',
      async ({ phone, page }) => {
        await armAhri(phone);
        await expect(page.locator('#countdown')).not.toBeEmpty();
        await expect(band(phone)).toBeHidden();

        // Seconds without a change to the draft: the PC is heard from all the same.
        for (let wait = 0; wait < 4; wait++) await phone.nextState();
        await phone.pickwire.halt();
        await expect(band(phone)).toBeVisible({ timeout: 5000 });
        await expect(band(phone)).toContainText('Cannot reach your PC.');
        // The age counts from the PC's last answer, not from the last change on screen.
        await expect(band(phone)).toContainText(/It last answered at .* \([0-4] s ago\), so what you see may be out of date\./);
        await expect(band(phone)).toContainText('Until it is back, taps are refused and nothing is kept to send later.');
        await phone.expectPhase('Cannot reach your PC');
        await expect(page.locator('#countdown')).toBeEmpty();
        // The arming lives on the PC: the phone cannot promise it any longer.
        await expect(phone.lockButton).toHaveText(ARMED_UNCONFIRMED);

        const sent = phone.apiRequests.length;
        await phone.tile('Zed').tap();
        await expect(phone.toast).toHaveText(REFUSED);
        await expect(phone.toast).toHaveClass(/error/);
        await expect(phone.tile('Zed')).not.toHaveClass(/selected/);
        await phone.clearToast();
        await phone.lockButton.tap();
        await expect(phone.toast).toHaveText(REFUSED);
        expect(postsSince(phone, sent)).toEqual([]);
        await expect(phone.lockButton).toHaveText(ARMED_UNCONFIRMED);

        await expect(phone.toast).toHaveClass(/show/);
        await phone.pickwire.resume();
        await expect(band(phone)).toBeHidden({ timeout: 10000 });
        // The refusal is no longer true once the PC is back.
        await expect(phone.toast).not.toHaveClass(/show/);
        const offer = page.locator('#offerCard');
        await expect(offer).toContainText('Your lock-in of Ahri is no longer armed on your PC, and your pick is still to come.');
        await expect(phone.lockButton).toHaveText('Lock in Ahri when my turn starts');
        await expect(page.locator('#countdown')).not.toBeEmpty();

        await offer.getByRole('button', { name: 'Arm Ahri again' }).tap();
        await expect(phone.lockButton).toHaveText('Locking Ahri when your turn starts. Tap to cancel');
        await expect(offer).toBeHidden();
        expect((await phone.pickwire.api('/api/state')).champSelect.armed.championId).toBe(phone.champion('Ahri').id);
      });

    test('auto-accept that a restart turned off is offered back; switched off here, it is not', async ({ phone, page }) => {
      await phone.signIn();
      await phone.expectPhase('Idle');
      const autoSwitch = page.getByRole('switch', { name: /Auto-accept matches/ });
      await page.locator('.auto-row').tap();
      await expect.poll(async () => (await phone.pickwire.api('/api/state')).autoAccept).toBe(true);
      await phone.nextState();

      await phone.pickwire.halt();
      await expect(band(phone)).toBeVisible({ timeout: 5000 });
      await phone.pickwire.resume();
      await expect(band(phone)).toBeHidden({ timeout: 10000 });
      const offer = page.locator('#offerCard');
      await expect(offer).toContainText('Auto-accept is off. Pickwire turns it off when it restarts.');
      await expect(autoSwitch).not.toBeChecked();
      await offer.getByRole('button', { name: 'Turn auto-accept on' }).tap();
      await expect(autoSwitch).toBeChecked();
      await expect(offer).toBeHidden();
      expect((await phone.pickwire.api('/api/state')).autoAccept).toBe(true);

      await page.locator('.auto-row').tap();
      await expect.poll(async () => (await phone.pickwire.api('/api/state')).autoAccept).toBe(false);
      await phone.nextState();
      await phone.nextState();
      await expect(offer).toBeHidden();
    });

    test('the phone\'s network cut: said within 5 s, a tap refused, and back the grid follows the client', async ({ phone, page, context }) => {
      await phone.sim.phase('ChampSelect');
      await phone.sim.control('POST', '/sim/advance');
      await phone.signIn();
      await phone.tile('Ahri').tap();
      await expect(page.locator('#actionBar')).toHaveText('Your turn to ban. Hovering Ahri to ban.');

      await context.setOffline(true);
      await expect(band(phone)).toBeVisible({ timeout: 5000 });
      await expect(page.locator('#countdown')).toBeEmpty();
      const sent = phone.apiRequests.length;
      await phone.tile('Zed').tap();
      await expect(phone.toast).toHaveText(REFUSED);
      await expect(phone.tile('Zed')).not.toHaveClass(/selected/);
      expect(postsSince(phone, sent)).toEqual([]);

      // Meanwhile the player hovers another champion on the PC.
      await phone.pickwire.api('/api/champion', { championId: phone.champion('Darius').id, lock: false });
      await context.setOffline(false);
      await expect(band(phone)).toBeHidden({ timeout: 10000 });
      await expect(page.locator('#actionBar')).toHaveText('Your turn to ban. Hovering Darius to ban.');
      await expect(phone.lockButton).toHaveText('Ban Darius');
      // The one mark is the client's hover, not the tap that never went out.
      await expect(phone.tile('Darius')).toHaveClass(/selected/);
      await expect(page.locator('#championGrid .tile.selected')).toHaveCount(1);
    });
  });
}

test('a hover lost on its way is no choice: a sentence, not the browser\'s words, and the client\'s hover stays',
  async ({ phone, page }) => {
    await phone.sim.phase('ChampSelect');
    await phone.sim.control('POST', '/sim/advance');
    await phone.signIn();
    await phone.tile('Ahri').tap();
    await expect(phone.lockButton).toHaveText('Ban Ahri');
    await phone.nextState();

    await page.route('**/api/champion', (route) => route.abort('internetdisconnected'));
    await phone.tile('Zed').tap();
    await expect(phone.toast).toHaveText(UNREACHABLE);
    await expect(phone.tile('Zed')).not.toHaveClass(/selected/);
    await expect(phone.lockButton).toHaveText('Ban Ahri');
  });

// One tap lost on its way while the push stream stays up: the PC is plainly
// there, so the phone must not lock the player out until the draft changes.
const LOST_TAP = [
  { name: 'within 2 s, the state asked for at once', stateFails: false, within: 2000 },
  // The heartbeat comes 2 s after the stream's last write at the latest.
  { name: 'by the next heartbeat, that request lost too', stateFails: true, within: 2500 },
];

test.describe('following the pushed state', () => {
  test.use({ push: true });

  for (const row of LOST_TAP) {
    test(`one tap lost while the stream stays up: taps work again ${row.name}`, async ({ phone, page }) => {
      await phone.sim.phase('ChampSelect');
      await phone.sim.control('POST', '/sim/advance');
      await phone.signIn();
      await phone.tile('Ahri').tap();
      await expect(phone.lockButton).toHaveText('Ban Ahri');
      await phone.nextState();

      await page.route('**/api/champion', (route) => route.abort('internetdisconnected'), { times: 1 });
      if (row.stateFails) await page.route('**/api/state', (route) => route.abort('internetdisconnected'), { times: 1 });
      await phone.tile('Zed').tap();
      await expect(phone.toast).toHaveText(UNREACHABLE);
      if (row.stateFails) await expect(band(phone)).toBeVisible();
      await expect(band(phone)).toBeHidden({ timeout: row.within });
      await phone.tile('Darius').tap();
      await expect(phone.lockButton).toHaveText('Ban Darius');
      await expect(page.locator('#actionBar')).toHaveText('Your turn to ban. Hovering Darius to ban.');
      expect(phone.sentTo('/api/champion').at(-1)).toEqual({ championId: phone.champion('Darius').id, lock: false });
    });
  }
});

test('Pickwire frozen, its requests hanging: said within 5 s', async ({ phone, page }) => {
  await phone.sim.phase('Lobby');
  await phone.signIn();
  await phone.expectPhase('In lobby');
  try {
    phone.pickwire.freeze(true);
    await expect(band(phone)).toBeVisible({ timeout: 5000 });
    await expect(page.locator('#waitingTitle')).toHaveText('In lobby');
  } finally {
    phone.pickwire.freeze(false);
  }
  await expect(band(phone)).toBeHidden({ timeout: 12000 });
});

// Every request a tap makes, failing without an answer, reads as a sentence.
const UNANSWERED_TAPS = [
  {
    name: 'accepting a match',
    path: '**/api/accept',
    async prepare(/** @type {Phone} */ phone) { await phone.sim.phase('ReadyCheck'); },
    tap: (/** @type {Phone} */ phone) => phone.page.locator('#acceptButton').tap(),
  },
  {
    name: 'the auto-accept switch',
    path: '**/api/auto',
    async prepare() {},
    tap: (/** @type {Phone} */ phone) => phone.page.locator('.auto-row').tap(),
  },
  {
    name: 'opening the alerts panel',
    path: '**/api/notify',
    async prepare() {},
    tap: (/** @type {Phone} */ phone) => phone.page.getByRole('button', { name: 'Alerts' }).tap(),
  },
];

for (const row of UNANSWERED_TAPS) {
  test(`no answer to ${row.name}: the sentence, never the browser's own words`, async ({ phone, page }) => {
    await row.prepare(phone);
    await phone.signIn();
    await phone.nextState();
    await page.route(row.path, (route) => route.abort('connectionrefused'));
    await row.tap(phone);
    await expect(phone.toast).toHaveText(UNREACHABLE);
    await expect(phone.toast).toHaveClass(/error/);
  });
}
