// @ts-check
// The ready check at both phone sizes: its clock, the accept button within
// the thumb's reach, declining, and the other players' answer.
const { test, expect } = require('./support/fixtures');

/** The writes the simulated client received, as "METHOD path". @param {import('./support/fixtures').Phone} phone */
async function clientWrites(phone) {
  const writes = await phone.sim.control('GET', '/sim/log');
  return writes.map((/** @type {{method: string, path: string}} */ w) => w.method + ' ' + w.path);
}

for (const [width, height] of [[390, 844], [360, 800]]) {
  test.describe(`${width}x${height}`, () => {
    test.use({ viewport: { width, height } });

    test('the check shows how long it has been open and keeps Accept in the lower half, clear of the bottom bar',
      async ({ phone, page }) => {
        // The page's clock stands still unless the test moves it.
        await page.clock.install();
        await page.clock.pauseAt(Date.now() + 60000);
        await phone.sim.phase('ReadyCheck');
        await phone.sim.control('POST', '/sim/ready-check', { timer: 4.0 });
        await phone.signIn();
        const clock = page.locator('#readyTimer');
        await expect(clock).toHaveText(/^Found \d+s ago$/);
        const first = Number((await clock.textContent())?.match(/\d+/)?.[0]);
        expect(first).toBeGreaterThanOrEqual(4); // the client's timer, aged by the time it took to get here
        expect(first).toBeLessThan(10);
        // No state arrives from here on; the clock still counts up between states.
        await page.route('**/api/{state,stream}', (route) => route.abort());
        await page.clock.runFor(2000);
        await expect(clock).toHaveText(`Found ${first + 2}s ago`);

        const accept = await page.locator('#acceptButton').boundingBox();
        const bottomBar = await page.locator('.bottom-bar').boundingBox();
        const decline = await page.locator('#declineButton').boundingBox();
        if (!accept || !bottomBar || !decline) throw new Error('not laid out');
        expect(accept.y + accept.height / 2).toBeGreaterThan(height / 2);
        expect(decline.y + decline.height).toBeLessThanOrEqual(bottomBar.y + 28); // the bar's fade is see-through
        expect(decline.height).toBeGreaterThanOrEqual(44);
      });

    test('accepting: the others\' answer follows as "Everyone accepted", and Decline goes away', async ({ phone, page }) => {
      await phone.sim.phase('ReadyCheck');
      await phone.signIn();
      await expect(page.locator('#declineButton')).toBeVisible();
      await page.locator('#acceptButton').tap();
      await expect(page.locator('#declineButton')).toBeHidden();
      // The simulated players accept a second after the player.
      await expect(page.locator('#acceptNote')).toHaveText('Everyone accepted');
      await expect(page.locator('#acceptButton')).toHaveText('ACCEPTED');
    });

    test('declining asks for a second tap, then leaves the queue', async ({ phone, page }) => {
      await phone.sim.phase('ReadyCheck');
      await phone.signIn();
      const decline = page.locator('#declineButton');
      await decline.tap();
      await expect(decline).toHaveText('Tap again to decline');
      expect(await clientWrites(phone)).toEqual([]);
      await decline.tap();
      await expect(phone.toast).toHaveText('Declined. You left the queue.');
      await phone.expectPhase('In lobby');
      expect(await clientWrites(phone)).toEqual(['POST /lol-matchmaking/v1/ready-check/decline']);
      expect(phone.sentTo('/api/accept')).toEqual([]);
    });

    test('a decline the PC refuses says so, and a first tap left alone times out', async ({ phone, page }) => {
      await phone.sim.phase('ReadyCheck');
      await phone.signIn();
      const decline = page.locator('#declineButton');
      await decline.tap();
      await expect(decline).toHaveText('Decline', { timeout: 6000 });
      await phone.sim.control('POST', '/sim/override', {
        method: 'POST', path: '/lol-matchmaking/v1/ready-check/decline', status: 404, body: {} });
      await decline.tap();
      await decline.tap();
      await expect(phone.toast).toHaveText('There is no match waiting to be declined.');
      await expect(phone.toast).toHaveClass(/error/);
      await phone.expectPhase('Match found');
    });
  });
}
