// @ts-check
// The draft as a player reads it, at both phone sizes: a ban says ban
// everywhere, the lock button shows its own progress and result, the grid
// has one mark, and the board and the countdown say whose turn it is.
const { test, expect } = require('./support/fixtures');
const { state, advanceUntil, banTurn, myPickRunning, freeChampions, setTimer, slowDown } = require('./support/draft');

const RED = 'rgb(229, 83, 75)';
// The ban's red under white text, darker so the text reads.
const RED_FILL = 'rgb(192, 57, 43)';

for (const [width, height] of [[390, 844], [360, 800]]) {
  test.describe(`${width}x${height}`, () => {
    test.use({ viewport: { width, height } });

    test('arming a ban reads as a ban from the button to the note, and the pick follows it', async ({ phone, page }) => {
      await phone.sim.phase('ChampSelect'); // planning: the ban comes up
      await phone.signIn();
      const bar = page.locator('#actionBar');
      const lock = phone.lockButton;
      await expect(bar).toHaveText('Coming up: your ban. You can hover now.');
      await expect(bar).toHaveCSS('border-top-color', RED);
      await expect(lock).toHaveText('Choose a champion to ban');

      const [name] = await freeChampions(phone);
      await phone.tile(name).tap();
      await expect(bar).toHaveText(`Coming up: your ban. You can hover now. Hovering ${name} to ban.`);
      await expect(lock).toHaveText(`Ban ${name} when my turn starts`);
      await expect(lock).toHaveCSS('background-color', RED_FILL);
      await expect(phone.tile(name)).toHaveClass(/selected/);
      await expect(phone.tile(name)).toHaveCSS('border-top-color', RED);

      await lock.tap();
      await expect(phone.toast).toHaveText('Will ban when your turn starts.');
      await expect(lock).toHaveText(`Banning ${name} when your turn starts. Tap to cancel`);
      await expect(lock).toHaveClass(/armed/);
      await expect(lock).toHaveCSS('border-top-color', RED);
      // The ban's colour changes nothing else: a full-width button, a tile the size of the others.
      const button = await lock.boundingBox();
      expect(button?.width).toBeGreaterThan(width * 0.8);
      const tiles = await page.locator('#championGrid .tile:visible').evaluateAll((all) =>
        all.map((tile) => Math.round(tile.getBoundingClientRect().width)));
      expect(new Set(tiles).size).toBe(1);
      await expect(phone.tile(name).locator('.tile-face')).toHaveCSS('opacity', '1');

      await phone.sim.control('POST', '/sim/advance'); // the ban turn starts: Pickwire bans
      await expect(phone.toast).toHaveText('Banned for you.');
      await expect(page.locator('#myBans')).toContainText(name);
      await advanceUntil(phone, (summary) => summary?.action?.type === 'pick');
      await expect(bar).toHaveText(/^(Coming up: your pick\. You can hover now\.|Your turn to pick\.)$/);
      await expect(bar).not.toHaveCSS('border-top-color', RED);
      await expect(lock).toHaveText('Choose a champion to pick');
      await expect(lock).toBeDisabled();
    });

    test('the lock button shows "Banning..." while it works, then what came of it', async ({ phone, page }) => {
      await banTurn(phone);
      const [name, next] = await freeChampions(phone);
      await phone.tile(name).tap();
      const lock = phone.lockButton;
      await expect(lock).toHaveText(`Ban ${name}`);
      await slowDown(phone, '/api/champion', 1200);
      await lock.tap();
      await expect(lock).toHaveText('Banning...');
      await expect(lock).toHaveAttribute('aria-busy', 'true');
      await expect(lock).toBeDisabled();
      // The result stays on the button a moment, though the ban it reports is over.
      await expect(lock).toHaveText(`Banned ${name}`);
      await expect(phone.toast).toHaveText('Locked in the ban.');
      await page.unroute('**/api/champion');

      await advanceUntil(phone, myPickRunning);
      const actionPath = '/lol-champ-select/v1/session/actions/' + (await state(phone)).champSelect.action.id;
      await phone.tile(next).tap();
      await expect(lock).toHaveText(`Lock in pick: ${next}`);
      await phone.sim.control('POST', '/sim/override', { method: 'PATCH', path: actionPath, status: 400, body: {} });
      await lock.tap();
      await expect(lock).toHaveText('League did not accept that champion for the pick.');
      await expect(lock).toHaveClass(/failed/);
      await expect(phone.toast).toHaveClass(/error/);
      // Then the button offers the lock-in again.
      await expect(lock).toHaveText(`Lock in pick: ${next}`, { timeout: 4000 });
      await expect(lock).toBeEnabled();
    });

    test('one mark in the grid: the champion the button acts on, back to the client\'s hover when a tap fails',
      async ({ phone, page }) => {
        await banTurn(phone);
        const [hovered, tapped, refused] = await freeChampions(phone);
        const marked = page.locator('#championGrid .tile.selected .tile-name');
        await phone.pickwire.api('/api/champion', { championId: phone.champion(hovered).id, lock: false });
        await expect(marked).toHaveText([hovered]);
        await expect(phone.lockButton).toHaveText(`Ban ${hovered}`);

        await phone.tile(tapped).tap();
        await expect(marked).toHaveText([tapped]);
        await expect(phone.lockButton).toHaveText(`Ban ${tapped}`);
        await phone.nextState();
        await expect(marked).toHaveText([tapped]);

        const actionPath = '/lol-champ-select/v1/session/actions/' + (await state(phone)).champSelect.action.id;
        await phone.sim.control('POST', '/sim/override', { method: 'PATCH', path: actionPath, status: 400, body: {} });
        await phone.tile(refused).tap();
        await expect(phone.toast).toHaveText('League did not accept that champion for the ban.');
        await expect(marked).toHaveText([tapped]);
        await expect(phone.lockButton).toHaveText(`Ban ${tapped}`);
      });

    test('whose turn: the seats acting now are marked, the clock is red only for the player, the final phase is named',
      async ({ phone, page }) => {
        await banTurn(phone);
        await advanceUntil(phone, (summary) => summary?.acting?.length === 1 && summary.acting[0].cellId === 0);
        const teamSeats = page.locator('#teamRows .seat');
        await expect(teamSeats.nth(0)).toHaveClass(/acting/);
        await expect(teamSeats.nth(0).locator('.seat-caption')).toHaveText('Teammate (Top) · picking now');
        await expect(page.locator('#teamRows .seat.acting')).toHaveCount(1);
        await expect(page.locator('#enemyRows .seat.acting')).toHaveCount(0);
        await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');

        const pill = page.locator('#countdown');
        await setTimer(phone, { adjustedTimeLeftInPhase: 8000, totalTimeInPhase: 30000 });
        await expect(pill).toHaveText(/^[0-8]s$/);
        await expect(pill).not.toHaveClass(/warn/);
        await expect(page.locator('#progressBar')).not.toHaveClass(/warn/);

        await advanceUntil(phone, myPickRunning);
        await expect(page.locator('#teamRows .seat.acting .seat-caption')).toHaveText(
          ['Teammate (Jungle) · picking now', 'You (Mid) · picking now']);
        await setTimer(phone, { adjustedTimeLeftInPhase: 8000, totalTimeInPhase: 30000 });
        await expect(pill).toHaveClass(/warn/);
        const [pick] = await freeChampions(phone);
        await phone.tile(pick).tap();
        await expect(phone.lockButton).toHaveText(`Lock in pick: ${pick}`);

        await advanceUntil(phone, (summary) => summary?.timer?.phase === 'FINALIZATION');
        const me = (await state(phone)).champSelect.me.championId;
        const name = phone.servers.catalogue.champions.find((c) => c.id === me)?.name;
        await expect(page.locator('#actionBar')).toHaveText(`Final phase. Locked in: ${name}. Set spells and runes below.`);
        await expect(page.locator('#boardBody .seat.acting')).toHaveCount(0);
      });
  });
}
