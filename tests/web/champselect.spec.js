// @ts-check
// The champion-select screen against the simulated draft: the action bar,
// the lock button in all its states, the grid and the draft board.
const { test, expect } = require('./support/fixtures');
const { Pickwire } = require('./support/servers');

/** @typedef {import('./support/fixtures').Phone} Phone */

/** The state as Pickwire answers it right now. @param {Phone} phone */
function state(phone) {
  return phone.pickwire.api('/api/state');
}

/** Champion select in ranked draft, the player's ban running. @param {Phone} phone */
async function banTurn(phone) {
  await phone.sim.phase('ChampSelect');
  await phone.sim.control('POST', '/sim/advance');
  await phone.signIn();
  await expect(phone.page.locator('#actionBar')).toHaveText('Your turn to ban.');
}

/**
 * Moves the simulated draft on until `done` holds for the state's summary.
 * @param {Phone} phone @param {(summary: any) => boolean} done
 */
async function advanceUntil(phone, done) {
  for (let step = 0; step < 10; step++) {
    if (done((await state(phone)).champSelect)) return;
    await phone.sim.control('POST', '/sim/advance');
    // Pickwire hears of the step on the client's event stream a moment after
    // the client took it; a step may change nothing Pickwire shows.
    await phone.page.waitForTimeout(250);
  }
  throw new Error('the draft never reached the wanted step');
}

/** @param {any} summary */
const myPickRunning = (summary) => summary?.action?.type === 'pick' && summary.action.isInProgress === true;

/** Names of champions nobody has banned or picked, in catalogue order. @param {Phone} phone */
async function freeChampions(phone) {
  const summary = (await state(phone)).champSelect;
  const available = new Set(summary.available ?? phone.servers.catalogue.champions.map((c) => c.id));
  return phone.servers.catalogue.champions.filter((c) => available.has(c.id) && !summary.bans.includes(c.id))
    .map((c) => c.name);
}

/** Ids of the grid's tiles that carry `className`, in grid order. @param {Phone} phone @param {string} className */
async function tilesWith(phone, className) {
  const names = await phone.page.locator('#championGrid .tile.' + className + ' .tile-name').allTextContents();
  return names.map((name) => phone.champion(name).id);
}

test('a ban turn: tap hovers, the lock bans, the selection clears when the pick comes up', async ({ phone, page }) => {
  await banTurn(phone);
  const lock = phone.lockButton;
  await expect(lock).toHaveText('Choose a champion to ban');
  await expect(lock).toBeDisabled();

  await phone.tile('Ahri').tap();
  await expect(phone.tile('Ahri')).toHaveClass(/selected/);
  await expect(page.locator('#actionBar')).toHaveText('Your turn to ban. Hovering Ahri to ban.');
  await expect(page.locator('#actionBar strong')).toHaveText('Your turn to ban.');
  await expect(lock).toHaveText('Ban Ahri');
  await expect(lock).toBeEnabled();
  const hover = (await phone.sim.control('GET', '/sim/log')).at(-1);
  expect(hover.method).toBe('PATCH');
  expect(hover.body).toEqual({ championId: phone.champion('Ahri').id });
  // The client's hover is the tapped tile too: one mark.
  await expect(page.locator('#championGrid .tile.selected')).toHaveCount(1);

  await lock.tap();
  await expect(phone.toast).toHaveText('Locked in the ban.');
  await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
  await expect(page.locator('#championGrid .tile.selected')).toHaveCount(0);
  await expect(lock).toHaveText('Choose a champion to pick');
  await expect(lock).toBeDisabled();
  await expect(page.locator('#myBans')).toContainText('Ahri');
});

test('arming a later pick, cancelling it, and the armed pick locking in by itself', async ({ phone, page }) => {
  await banTurn(phone);
  await phone.sim.control('POST', '/sim/advance');
  await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
  const [name] = await freeChampions(phone);

  await phone.tile(name).tap();
  await expect(page.locator('#actionBar')).toHaveText(`Coming up: your pick. You can hover now. Hovering ${name}.`);
  const lock = phone.lockButton;
  await expect(lock).toHaveText(`Lock in ${name} when my turn starts`);
  await expect(lock).not.toHaveClass(/armed/);
  await lock.tap();
  await expect(phone.toast).toHaveText('Will lock in when your turn starts.');
  await expect(lock).toHaveText(`Locking ${name} when your turn starts. Tap to cancel`);
  await expect(lock).toHaveClass(/armed/);

  await lock.tap();
  await expect(phone.toast).toHaveText('Cancelled.');
  await expect(lock).toHaveText(`Lock in ${name} when my turn starts`);
  await expect(lock).not.toHaveClass(/armed/);
  expect((await state(phone)).champSelect.armed).toBeNull();

  await lock.tap();
  await expect(lock).toHaveText(`Locking ${name} when your turn starts. Tap to cancel`);
  await advanceUntil(phone, (summary) => summary.action === null || myPickRunning(summary));
  await expect(phone.toast).toHaveText('Locked in for you.');
  await expect(phone.toast).not.toHaveClass(/error/);
  await expect(page.locator('#actionBar')).toHaveText(`Locked in: ${name}. Set spells and runes below.`);
  await expect(lock).toBeHidden();
});

test('a lock-in that could not happen is shown once, as an error', async ({ phone, page }) => {
  await banTurn(phone);
  await phone.sim.control('POST', '/sim/advance');
  const [name] = await freeChampions(phone);
  await phone.tile(name).tap();
  await expect(phone.lockButton).toHaveText(`Lock in ${name} when my turn starts`);
  await phone.lockButton.tap();
  await expect(phone.lockButton).toHaveClass(/armed/);
  const actionPath = '/lol-champ-select/v1/session/actions/' + (await state(phone)).champSelect.action.id;
  await phone.sim.control('POST', '/sim/override', { method: 'PATCH', path: actionPath, status: 500, body: {} });
  await phone.sim.control('POST', '/sim/override', { path: actionPath + '/complete', status: 500, body: {} });
  await advanceUntil(phone, (summary) => myPickRunning(summary));

  const note = 'Could not lock in automatically. Lock it in by hand.';
  await expect(phone.toast).toHaveText(note);
  await expect(phone.toast).toHaveClass(/show/);
  await expect(phone.toast).toHaveClass(/error/);
  // An error stays until the player dismisses it; the note, in every summary
  // for 12 s, does not bring it back.
  await phone.nextState();
  await expect(phone.toast).toHaveClass(/show/);
  await phone.toast.getByRole('button', { name: 'Dismiss' }).tap();
  await expect(phone.toast).not.toHaveClass(/show/);
  await phone.nextState();
  await phone.nextState();
  expect((await state(phone)).champSelect.armed.note.text).toBe(note);
  await expect(phone.toast).not.toHaveClass(/show/);
});

test('banned and unavailable champions are dimmed and can still be tapped', async ({ phone, page }) => {
  await banTurn(phone);
  const [banned] = await freeChampions(phone);
  await phone.tile(banned).tap();
  await phone.lockButton.tap();
  await expect(phone.toast).toHaveText('Locked in the ban.');
  await advanceUntil(phone, myPickRunning);
  await expect(page.locator('#actionBar')).toHaveText('Your turn to pick.');

  const summary = (await state(phone)).champSelect;
  const bans = new Set(summary.bans);
  const available = new Set(summary.available);
  const expected = phone.servers.catalogue.champions
    .filter((c) => bans.has(c.id) || !available.has(c.id)).map((c) => c.id);
  expect(expected.length).toBeGreaterThan(bans.size); // picks are dimmed too
  await expect.poll(() => tilesWith(phone, 'dim')).toEqual(expected);
  await expect(phone.tile(banned)).toHaveClass(/dim/);
  await expect(phone.tile(banned)).toHaveAttribute('aria-disabled', 'true');
  // A screen reader says why, not only that the tile is dimmed.
  await expect(phone.tile(banned)).toHaveAccessibleName(`${banned} (banned)`);
  const picked = phone.servers.catalogue.champions.find((c) => !bans.has(c.id) && !available.has(c.id));
  await expect(phone.tile(/** @type {{name: string}} */ (picked).name)).toHaveAccessibleName(`${picked?.name} (not available)`);
  const free = phone.servers.catalogue.champions.find((c) => available.has(c.id));
  await expect(phone.tile(/** @type {{name: string}} */ (free).name)).toHaveAccessibleName(/** @type {{name: string}} */ (free).name);

  // Unavailable only says what League will refuse: the tap still goes to the PC,
  // and the mark goes back to what the client holds once it refuses.
  await phone.tile(banned).tap({ force: true });
  await expect(phone.toast).toHaveText('League did not accept that champion for the pick.');
  await expect(phone.toast).toHaveClass(/error/);
  await expect(phone.tile(banned)).not.toHaveClass(/selected/);
});

test('a tile tap with no pick or ban shows the error notice and keeps the selection', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect', { queue: 'aram' });
  await phone.signIn();
  const me = (await state(phone)).champSelect.me.championId;
  const name = phone.servers.catalogue.champions.find((c) => c.id === me)?.name;
  // ARAM is in its final phase from the start.
  await expect(page.locator('#actionBar')).toHaveText(`Final phase. Locked in: ${name}. Set spells and runes below.`);
  await expect(phone.lockButton).toBeHidden();
  const sent = phone.apiRequests.length;
  await phone.tile('Garen').tap();
  await expect(phone.toast).toHaveText('No pick or ban available right now');
  await expect(phone.toast).toHaveClass(/error/);
  await expect(phone.tile('Garen')).toHaveClass(/selected/);
  expect(phone.apiRequests.slice(sent).filter((r) => r.startsWith('POST'))).toEqual([]);
});

test('the board: teams with positions, enemy picks, bans, and the note', async ({ phone, page }) => {
  await banTurn(phone);
  await page.getByRole('button', { name: 'Show' }).tap();
  const session = await phone.sim.control('GET', '/sim/session');
  const support = session.myTeam.find((/** @type {any} */ m) => m.assignedPosition === 'utility');
  support.assignedPosition = 'UTILITY';
  await phone.sim.control('POST', '/sim/session', session);
  const team = page.locator('#teamRows .seat');
  // All ten ban at once: every seat is acting.
  await expect(team.locator('.seat-caption')).toHaveText([
    'Teammate (Top)', 'Teammate (Jungle)', 'You (Mid)', 'Teammate (Bot)', 'Teammate (Support)']
    .map((caption) => caption + ' · banning now'));
  await expect(team.locator('.seat-name')).toHaveText(Array(5).fill('Not picked yet'));
  await expect(page.locator('#enemyRows .seat-caption')).toHaveText(
    ['Enemy 1', 'Enemy 2', 'Enemy 3', 'Enemy 4', 'Enemy 5'].map((caption) => caption + ' · banning now'));
  await expect(page.locator('#myBans')).toHaveText('None yet');
  await expect(page.locator('#theirBans')).toHaveText('None yet');

  // A served session does not move; play the draft on from a live one instead.
  await phone.sim.phase('ChampSelect');
  await phone.sim.control('POST', '/sim/advance');
  await phone.sim.control('POST', '/sim/advance');
  await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
  const [name] = await freeChampions(phone);
  await phone.tile(name).tap();
  await expect(team.nth(2).locator('.seat-name')).toHaveText(name + ' (hovering)');
  await expect(team.nth(2).locator('.seat-name')).toHaveClass(/soft/);
  await expect(team.nth(2).locator('img')).toBeVisible();
  await expect(team.nth(2).locator('.face-empty')).toBeHidden();
  await advanceUntil(phone, myPickRunning);
  await expect(page.locator('#actionBar')).toHaveText(`Your turn to pick. Hovering ${name}.`);
  const summary = (await state(phone)).champSelect;
  const enemies = summary.enemy.filter((/** @type {any} */ e) => e.championId > 0);
  expect(enemies.length).toBe(2);
  await expect(page.locator('#boardNote')).toHaveText(
    'Enemy picks show once they lock in, the same as in the League client. Mode: Ranked Solo/Duo.');
  const enemyNames = await page.locator('#enemyRows .seat-name:not(.soft)').allTextContents();
  expect(enemyNames).toEqual(enemies.map((/** @type {any} */ e) => phone.servers.catalogue.champions
    .find((c) => c.id === e.championId)?.name));
  await expect(page.locator('#theirBans .ban')).toHaveCount(summary.theirBans.length);
  const teamPick = team.first().locator('img');
  await expect(teamPick).toBeVisible();
  await expect(teamPick).toHaveAttribute('src', /^https:\/\/ddragon\.leagueoflegends\.com\/cdn\/15\.24\.1\/img\/champion\/.+\.png$/);
});

test('the board note with five hidden enemies and the mode; folded at first, its position is remembered', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect', { queue: 'custom' });
  await phone.signIn();
  const toggle = page.locator('#boardToggle');
  // Folded until the player opens it, so the champions show at first sight.
  await expect(page.locator('#boardBody')).toBeHidden();
  await expect(toggle).toHaveAttribute('aria-expanded', 'false');
  await toggle.tap();
  await expect(page.locator('#boardBody')).toBeVisible();
  await page.reload();
  await phone.expectPhase('Champion select');
  await expect(page.locator('#boardBody')).toBeVisible();
  await expect(page.locator('#boardNote')).toHaveText('Enemy picks show here once they lock in, the same as in the '
    + 'League client. Some modes hide them until the game. Mode: CLASSIC. League is reporting 5 enemy slots, 0 locked.');
  await expect(page.locator('#enemyRows .seat-name.soft')).toHaveText(Array(5).fill('Not picked yet'));
  await expect(page.locator('#enemyRows .face-empty:visible')).toHaveCount(5);

  await toggle.tap();
  await expect(page.locator('#boardBody')).toBeHidden();
  await expect(toggle).toHaveText('Show');
  await expect(toggle).toHaveAttribute('aria-expanded', 'false');
  await page.reload();
  await phone.expectPhase('Champion select');
  await expect(page.locator('#boardBody')).toBeHidden();
  await page.locator('#boardToggle').tap();
  await expect(page.locator('#boardBody')).toBeVisible();
  await expect(page.locator('#boardToggle')).toHaveText('Hide');
  expect(await page.evaluate(() => localStorage.getItem('boardOpen'))).toBe('1');
});

test('search with blanks around two letters shows every name holding them, in any case', async ({ phone, page }) => {
  await banTurn(phone);
  const search = page.getByPlaceholder('Search champions');
  await search.fill('  aN ');
  const expected = phone.servers.catalogue.champions.map((c) => c.name).filter((n) => n.toLowerCase().includes('an'));
  expect(expected.length).toBeGreaterThan(2);
  await expect(page.locator('#championGrid .tile:visible .tile-name')).toHaveText(expected);
  await search.fill('');
  await expect(page.locator('#championGrid .tile:visible')).toHaveCount(phone.servers.catalogue.champions.length);
});

test('the grid is built once with CDN pictures, and a poll that changes nothing leaves it untouched',
  async ({ phone, page }) => {
    await banTurn(phone);
    const champions = phone.servers.catalogue.champions;
    await expect(page.locator('#championGrid .tile-name')).toHaveText(champions.map((c) => c.name));
    const first = page.locator('#championGrid .tile img').first();
    await expect(first).toHaveAttribute('src',
      `https://ddragon.leagueoflegends.com/cdn/${phone.servers.catalogue.ver}/img/champion/${champions[0].img}`);
    await expect(first).toHaveJSProperty('loading', 'lazy');
    await expect.poll(() => first.evaluate((image) => /** @type {HTMLImageElement} */ (image).naturalWidth)).toBe(1);
    expect(phone.cdnRequests).toContain(`/cdn/${phone.servers.catalogue.ver}/img/champion/${champions[0].img}`);

    // Tapped here, then another champion hovered on the PC: the PC's choice is the one marked.
    await phone.tile('Lux').tap();
    await expect(page.locator('#actionBar')).toHaveText('Your turn to ban. Hovering Lux to ban.');
    await phone.pickwire.api('/api/champion', { championId: phone.champion('Ahri').id, lock: false });
    await expect(phone.tile('Ahri')).toHaveClass(/selected/);
    await expect(phone.tile('Lux')).not.toHaveClass(/selected/);
    await expect(phone.lockButton).toHaveText('Ban Ahri');
    await phone.nextState();

    await page.evaluate(() => {
      const grid = /** @type {HTMLElement} */ (document.getElementById('championGrid'));
      const seen = /** @type {string[]} */ ([]);
      new MutationObserver((records) => {
        for (const record of records) seen.push(record.type + ' ' + (record.attributeName ?? ''));
      }).observe(grid, { subtree: true, childList: true, attributes: true, characterData: true });
      Object.assign(window, { gridMutations: seen });
    });
    for (let poll = 0; poll < 3; poll++) await phone.nextState();
    await page.waitForTimeout(100);
    expect(await page.evaluate(() => /** @type {any} */ (window).gridMutations)).toEqual([]);
    await expect(phone.tile('Ahri')).toHaveClass(/selected/);
  });

test.describe('a catalogue from the League client', () => {
  test.use({ realCatalogue: true });

  test('real names and markup show as text, without pictures', async ({ phone, page }) => {
    const names = [
      { id: -1, name: 'None' },
      { id: 145, name: "Kai'Sa" },
      { id: 20, name: 'Nunu & Willump' },
      { id: 103, name: '<img src=x onerror="window.injected=1">Ahri' },
      { id: 99, name: '<b>Lux</b>' },
    ];
    await phone.sim.control('POST', '/sim/override',
      { path: '/lol-game-data/assets/v1/champion-summary.json', body: names });
    // A Pickwire of its own: the catalogue is kept for hours once built.
    const pickwire = await Pickwire.start(phone.sim);
    try {
      phone.pickwire = pickwire;
      await phone.sim.phase('ChampSelect');
      await phone.sim.control('POST', '/sim/advance');
      await phone.signIn();
      const tileNames = page.locator('#championGrid .tile-name');
      await expect(tileNames).toHaveText(['<b>Lux</b>', '<img src=x onerror="window.injected=1">Ahri', "Kai'Sa",
        'Nunu & Willump']);
      await expect(page.locator('#championGrid img')).toHaveCount(0);
      await expect(page.locator('#championGrid b, #championGrid .tile-name img')).toHaveCount(0);

      await page.getByPlaceholder('Search champions').fill("i'S");
      await expect(page.locator('#championGrid .tile:visible .tile-name')).toHaveText(["Kai'Sa"]);
      await page.getByPlaceholder('Search champions').fill('&');
      await expect(page.locator('#championGrid .tile:visible .tile-name')).toHaveText(['Nunu & Willump']);
      await page.getByPlaceholder('Search champions').fill('<');
      await page.locator('#championGrid .tile:visible').nth(1).tap();
      await expect(page.locator('#actionBar')).toHaveText(
        'Your turn to ban. Hovering <img src=x onerror="window.injected=1">Ahri to ban.');
      await expect(phone.lockButton).toHaveText('Ban <img src=x onerror="window.injected=1">Ahri');
      await expect(page.locator('#actionBar img, #actionBar b')).toHaveCount(0);
      expect(await page.evaluate(() => /** @type {any} */ (window).injected)).toBeUndefined();
      expect(phone.cdnRequests).toEqual([]);
    } finally {
      await pickwire.stop();
    }
  });
});

test('a lock tapped while its hover is still on the way follows the hover, and the ban goes through', async ({ phone, page }) => {
  await banTurn(phone);
  // The hover is slow to reach the PC; the lock is tapped meanwhile.
  await page.route('**/api/champion', async (route) => {
    if (route.request().postDataJSON()?.lock === false) await new Promise((resolve) => setTimeout(resolve, 700));
    await route.fallback();
  });
  const hoverAnswered = page.waitForResponse((response) =>
    response.url().endsWith('/api/champion') && response.request().postDataJSON()?.lock === false);
  await phone.tile('Ahri').tap();
  await phone.lockButton.tap();
  await hoverAnswered;
  await expect(phone.toast).toHaveText('Locked in the ban.');
  await expect(phone.toast).not.toHaveClass(/error/);
  const session = await phone.sim.control('GET', '/sim/session');
  const mine = session.actions.flat().find((action) => action.actorCellId === session.localPlayerCellId && action.type === 'ban');
  expect(mine).toMatchObject({ completed: true, championId: phone.champion('Ahri').id });
});

test('a search typed for one action is cleared for the next; its clear button shows whenever it holds text',
  async ({ phone, page }) => {
    await banTurn(phone);
    const search = page.getByPlaceholder('Search champions');
    const clear = page.getByRole('button', { name: 'Clear search' });
    await expect(clear).toBeHidden();
    await search.fill('ahr');
    await page.locator('#actionBar').tap();
    await expect(search).not.toBeFocused();
    await expect(clear).toBeVisible();
    await clear.tap();
    await expect(search).toHaveValue('');
    await expect(page.locator('#championGrid .tile:visible')).toHaveCount(phone.servers.catalogue.champions.length);

    await search.fill('ahr');
    await phone.tile('Ahri').tap();
    await phone.lockButton.tap();
    await expect(phone.toast).toHaveText('Locked in the ban.');
    await advanceUntil(phone, (summary) => summary?.action?.type === 'pick');
    await expect(search).toHaveValue('');
    await expect(clear).toBeHidden();
    await expect(page.locator('#championGrid .tile:visible')).toHaveCount(phone.servers.catalogue.champions.length);
  });

test('for screen readers: tiles named by the champion alone, the tools a tab list with panels, phase and turn announced',
  async ({ phone, page }) => {
    await phone.sim.phase('ReadyCheck');
    await phone.signIn();
    const announcer = page.locator('#announcer');
    await expect(announcer).toHaveAttribute('aria-live', 'polite');
    await expect(announcer).toHaveText('Match found');

    await phone.sim.phase('ChampSelect');
    await phone.sim.control('POST', '/sim/advance');
    await expect(announcer).toHaveText(/Your turn to ban$/);
    await expect(page.locator('#championGrid').getByRole('button', { name: 'Ahri', exact: true })).toHaveCount(1);

    const tabs = page.getByRole('tablist', { name: 'Champion select tools' }).getByRole('tab');
    await expect(tabs).toHaveText(['Champs', 'Spells', 'Runes', 'Skins']);
    for (const name of ['Spells', 'Champs']) {
      const tab = page.getByRole('tab', { name, exact: true });
      await tab.tap();
      await expect(tab).toHaveAttribute('aria-selected', 'true');
      const panel = page.locator('#' + await tab.getAttribute('aria-controls'));
      await expect(panel).toHaveAttribute('role', 'tabpanel');
      await expect(panel).toBeVisible();
      await expect(page.getByRole('tabpanel', { name })).toBeVisible();
    }
    await page.getByRole('tab', { name: 'Champs', exact: true }).focus();
    await page.keyboard.press('ArrowRight');
    await expect(page.getByRole('tab', { name: 'Spells', exact: true })).toBeFocused();
    await expect(page.getByRole('tab', { name: 'Spells', exact: true })).toHaveAttribute('aria-selected', 'true');

    await phone.openTab('Champs');
    await phone.tile('Ahri').tap();
    await phone.lockButton.tap();
    await advanceUntil(phone, myPickRunning);
    await expect(announcer).toHaveText('Your turn to pick');
  });

test('a new draft and the start of the player\'s turn show the champions, whatever tool was left open',
  async ({ phone, page }) => {
    const champsTab = page.locator('#tabRow').getByRole('tab', { name: 'Champs', exact: true });
    const runesTab = page.locator('#tabRow').getByRole('tab', { name: 'Runes', exact: true });
    await phone.sim.phase('ChampSelect');
    await phone.signIn();
    await expect(page.locator('#actionBar')).toContainText('Coming up: your ban.');
    await phone.openTab('Runes');
    await phone.nextState();
    await expect(runesTab).toHaveAttribute('aria-selected', 'true');

    await test.step('the player\'s ban starts', async () => {
      await phone.sim.control('POST', '/sim/advance');
      await expect(page.locator('#actionBar')).toHaveText('Your turn to ban.');
      await expect(champsTab).toHaveAttribute('aria-selected', 'true');
      await expect(page.locator('#championSearch')).toBeVisible();
    });

    await test.step('a tool opened during the turn stays open', async () => {
      await phone.openTab('Runes');
      await phone.nextState();
      await phone.nextState();
      await expect(runesTab).toHaveAttribute('aria-selected', 'true');
    });

    await test.step('the next draft', async () => {
      await phone.sim.phase('Lobby');
      await phone.expectPhase('In lobby');
      await phone.sim.phase('ChampSelect');
      await expect(page.locator('#actionBar')).toContainText('Coming up: your ban.');
      await expect(champsTab).toHaveAttribute('aria-selected', 'true');
      await expect(page.locator('#championGrid')).toBeVisible();
    });
  });

test.describe('a phone on its side', () => {
  test.use({ viewport: { width: 844, height: 390 } });

  test('the tools are to the right of the draft, and the action bar says so', async ({ phone, page }) => {
    await phone.sim.phase('ChampSelect', { queue: 'aram' });
    await phone.signIn();
    await expect(page.locator('#actionBar')).toHaveText(/^Final phase\. Locked in: .+\. Set spells and runes to the right\.$/);
    const bar = await page.locator('#actionBar').boundingBox();
    const tabs = await page.locator('#tabRow').boundingBox();
    expect((tabs?.x ?? 0)).toBeGreaterThanOrEqual((bar?.x ?? 0) + (bar?.width ?? 0));
    // Turned upright, the tools are below again.
    await page.setViewportSize({ width: 390, height: 844 });
    await expect(page.locator('#actionBar')).toHaveText(/Set spells and runes below\.$/);
  });
});

test('after the lock a bar at the bottom says so with the champion\'s picture wherever the player scrolls, and the grid marks the champion',
  async ({ phone, page }) => {
    await banTurn(phone);
    await phone.tile('Ahri').tap();
    await phone.lockButton.tap();
    await expect(phone.toast).toHaveText('Locked in the ban.');
    await advanceUntil(phone, myPickRunning);
    const [name] = await freeChampions(phone);
    const locked = page.locator('#lockedBar');
    await expect(locked).toBeHidden();

    await phone.tile(name).tap();
    await phone.lockButton.tap();
    await expect(locked).toBeVisible();
    await expect(locked.locator('p')).toHaveText(`Locked in: ${name}`);
    await expect(phone.lockButton).toBeHidden();
    await expect(locked.locator('img')).toHaveAttribute('src', new RegExp('/img/champion/' + phone.champion(name).img + '$'));
    // The banned champion is no pick of the player's: one mark only.
    await expect(page.locator('#championGrid .tile.mine')).toHaveCount(1);
    await expect(phone.tile(name)).toHaveClass(/mine/);
    await expect(phone.tile(name)).toHaveAccessibleName(`${name} (your pick, locked in)`);

    // At the foot of the grid the bar is still in view, and covers no tile it scrolled past.
    await page.locator('#championGrid .tile').last().scrollIntoViewIfNeeded();
    await expect(locked).toBeInViewport();
    const bar = await page.locator('#bottomBar').boundingBox();
    const last = await page.locator('#championGrid .tile').last().boundingBox();
    expect((last?.y ?? 0) + (last?.height ?? 0)).toBeLessThanOrEqual(bar?.y ?? 0);

    // Leaving champion select takes the bar away.
    await phone.sim.phase('InProgress');
    await expect(locked).toBeHidden();
  });
