// @ts-check
// The plan on the phone: the editor that lists up to five champions for the
// current action and when to lock, the plan as the PC reports it on the lock
// button, in the line under it and in the board, and the ways it ends.
const { test, expect } = require('./support/fixtures');
const { advanceUntil, banTurn, freeChampions, myPickRunning } = require('./support/draft');
const { checkScreen } = require('./support/screen_checks');

/** @typedef {import('./support/fixtures').Phone} Phone */

// One Pickwire serves a worker's tests: no plan may outlive its test.
test.afterEach(async ({ phone }) => {
  for (const type of ['pick', 'ban']) await phone.pickwire.api('/api/plan', { type, championIds: [] });
});

/** The ban left empty, the player's pick coming up, signed in. @param {Phone} phone */
async function pickComingUp(phone) {
  await banTurn(phone);
  await phone.sim.control('POST', '/sim/advance');
  await expect(phone.page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
}

/** The chips of the plan row, as they read. @param {Phone} phone */
function chips(phone) {
  return phone.page.locator('#planChips .plan-chip-name');
}

/** Opens the editor, adds `names` by their tiles, picks the timing and saves. @param {Phone} phone @param {string[]} names @param {string} timing */
async function savePlan(phone, names, timing) {
  const { page } = phone;
  await page.getByRole('button', { name: 'Plan', exact: true }).tap();
  for (const name of names) await phone.tile(name).tap();
  await page.getByRole('combobox', { name: 'When to lock' }).selectOption({ label: timing });
  await page.locator('#planSave').tap();
  await expect(phone.toast).toHaveText('Plan saved.');
  await expect(page.locator('#planRow')).toBeHidden();
}

test('the editor: tiles add numbered chips instead of hovering, chips move and come off, five at most, and closing gives the row back to the favourites',
  async ({ phone, page }) => {
    await phone.sim.phase('ChampSelect');
    await phone.sim.control('POST', '/sim/advance');
    await phone.sim.control('POST', '/sim/advance');
    const free = await freeChampions(phone);
    const [a, b, c, d, e, f, g] = free;
    await page.addInitScript((id) => localStorage.setItem('favourites', JSON.stringify({ pinned: [id], recent: [] })),
      phone.champion(g).id);
    await phone.signIn();
    await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
    await expect(page.locator('#favouriteRow')).toBeVisible();

    const toggle = page.locator('#planToggle');
    await expect(toggle).toHaveAttribute('aria-expanded', 'false');
    await toggle.tap();
    await expect(toggle).toHaveAttribute('aria-expanded', 'true');
    await expect(toggle).toHaveText('Close');
    await expect(page.locator('#favouriteRow')).toBeHidden();
    await expect(page.getByRole('group', { name: 'Plan for your pick' })).toBeVisible();
    await expect(page.locator('#planHint')).toHaveText('Tap champions to add them');
    await expect(phone.lockButton).toBeHidden();
    const save = page.locator('#planSave');
    await expect(save).toHaveText('Save the pick plan');
    await expect(save).toBeDisabled();
    await expect(page.getByRole('combobox', { name: 'When to lock' })).toHaveValue('0');

    for (const name of [a, b, c]) await phone.tile(name).tap();
    await expect(chips(phone)).toHaveText([`1 ${a}`, `2 ${b}`, `3 ${c}`]);
    await expect(page.locator('#planHint')).toBeHidden();
    // Taps in the editor only build the list: nothing reached the client.
    expect(phone.sentTo('/api/champion')).toEqual([]);
    expect((await phone.sim.control('GET', '/sim/log')).filter((/** @type {any} */ w) => w.method === 'PATCH')).toEqual([]);

    await phone.tile(a).tap();
    await expect(phone.toast).toHaveText(`${a} is on the plan already.`);
    await expect(chips(phone)).toHaveCount(3);
    // The first has nowhere to go: no button to move it.
    await expect(page.getByRole('button', { name: `Move ${a} earlier` })).toHaveCount(0);
    await page.getByRole('button', { name: `Move ${c} earlier` }).tap();
    await expect(chips(phone)).toHaveText([`1 ${a}`, `2 ${c}`, `3 ${b}`]);
    await page.getByRole('button', { name: `Move ${c} earlier` }).tap();
    await expect(chips(phone)).toHaveText([`1 ${c}`, `2 ${a}`, `3 ${b}`]);
    await page.getByRole('button', { name: `Remove ${a}` }).tap();
    await expect(chips(phone)).toHaveText([`1 ${c}`, `2 ${b}`]);

    for (const name of [d, e, f]) await phone.tile(name).tap();
    await expect(chips(phone)).toHaveText([`1 ${c}`, `2 ${b}`, `3 ${d}`, `4 ${e}`, `5 ${f}`]);
    await phone.tile(g).tap();
    await expect(phone.toast).toHaveText('A plan holds at most 5 champions.');
    await expect(phone.toast).toHaveClass(/error/);
    await expect(chips(phone)).toHaveCount(5);
    await expect(save).toBeEnabled();
    await checkScreen(page);

    // Closed unsaved: nothing was sent, and the list is not kept.
    await toggle.tap();
    await expect(page.locator('#planRow')).toBeHidden();
    await expect(page.locator('#favouriteRow')).toBeVisible();
    await expect(phone.lockButton).toBeVisible();
    expect(phone.sentTo('/api/plan')).toEqual([]);
    await toggle.tap();
    await expect(chips(phone)).toHaveCount(0);
  });

test('an editor left open for the ban closes unsaved once the ban is over', async ({ phone, page }) => {
  await banTurn(phone);
  const [a] = await freeChampions(phone);
  await page.locator('#planToggle').tap();
  await expect(page.getByRole('group', { name: 'Plan for your ban' })).toBeVisible();
  await expect(page.locator('#planSave')).toHaveText('Save the ban plan');
  await phone.tile(a).tap();
  await expect(chips(phone)).toHaveText([`1 ${a}`]);

  await phone.sim.control('POST', '/sim/advance');
  await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
  await expect(page.locator('#planRow')).toBeHidden();
  await expect(page.locator('#planToggle')).toHaveAttribute('aria-expanded', 'false');
  await expect(phone.lockButton).toBeVisible();
  expect(phone.sentTo('/api/plan')).toEqual([]);
});

// What the lock button and the line under it say of each shape of plan before the turn.
const SHAPES = [
  {
    name: 'one champion at once reads as an arming, and the line stays away',
    picks: 1, timing: 'At once', seconds: 0,
    button: (/** @type {string[]} */ [a]) => `Locking ${a} when your turn starts. Tap to cancel`,
    line: null,
  },
  {
    name: 'two champions with 8 s left name the first and the timing, the line the whole plan',
    picks: 2, timing: 'With 8 s left', seconds: 8,
    button: (/** @type {string[]} */ [a]) => `Locking ${a} with 8 s left. Tap to cancel`,
    line: (/** @type {string[]} */ [a, b]) => `Plan: 1 ${a}, 2 ${b}, with 8 s left`,
  },
];

for (const shape of SHAPES) {
  test(`a saved plan: ${shape.name}; the board lists it and the editor opens on it`, async ({ phone, page }) => {
    await pickComingUp(phone);
    const names = (await freeChampions(phone)).slice(0, shape.picks);
    const ids = names.map((name) => phone.champion(name).id);
    await savePlan(phone, names, shape.timing);
    expect(phone.sentTo('/api/plan')).toEqual([{ type: 'pick', championIds: ids, lockWithSecondsLeft: shape.seconds }]);
    expect((await phone.pickwire.api('/api/plan')).pick)
      .toEqual({ active: true, championIds: ids, lockWithSecondsLeft: shape.seconds, reasons: [] });

    await expect(phone.lockButton).toHaveText(shape.button(names));
    await expect(phone.lockButton).toHaveClass(/armed/);
    if (shape.line) {
      await expect(page.locator('#planLine')).toHaveText(shape.line(names));
      await expect(page.locator('#planLine')).toHaveRole('status');
      await expect(page.getByRole('button', { name: 'Cancel the plan' })).toBeVisible();
    } else {
      await expect(page.locator('#planStatus')).toBeHidden();
    }
    await page.getByRole('button', { name: 'Show' }).tap();
    await expect(page.locator('#boardPlan')).toContainText(
      'Pick: ' + names.map((name, index) => `${index + 1} ${name}`).join(', ') + ', ' + shape.timing.toLowerCase());

    await page.locator('#planToggle').tap();
    await expect(chips(phone)).toHaveText(names.map((name, index) => `${index + 1} ${name}`));
    await expect(page.getByRole('combobox', { name: 'When to lock' })).toHaveValue(String(shape.seconds));
    await expect(page.locator('#planSave')).toHaveText('Save the pick plan');
    await page.locator('#planToggle').tap();

    // The lock button cancels the plan waiting for the turn.
    await phone.lockButton.tap();
    await expect(phone.toast).toHaveText('Plan cleared.');
    await expect(phone.lockButton).not.toHaveClass(/armed/);
    await expect(page.locator('#planStatus')).toBeHidden();
    await expect(page.locator('#boardPlan')).toBeHidden();
    expect((await phone.pickwire.api('/api/plan')).pick).toBeNull();
  });
}

test('the line\'s cancel ends the plan, and a plain tile tap ends it too, as the PC rules', async ({ phone, page }) => {
  await pickComingUp(phone);
  const [a, b, c] = await freeChampions(phone);
  await savePlan(phone, [a, b], 'With 5 s left');
  await expect(page.locator('#planLine')).toHaveText(`Plan: 1 ${a}, 2 ${b}, with 5 s left`);
  await page.getByRole('button', { name: 'Cancel the plan' }).tap();
  await expect(phone.toast).toHaveText('Plan cleared.');
  await expect(page.locator('#planStatus')).toBeHidden();
  expect(phone.sentTo('/api/plan').at(-1)).toEqual({ type: 'pick', championIds: [] });
  expect((await phone.pickwire.api('/api/plan')).pick).toBeNull();

  await savePlan(phone, [a, b], 'With 5 s left');
  await expect(page.locator('#planStatus')).toBeVisible();
  // With the editor closed a tap hovers, and the player's own choice ends the plan.
  await phone.tile(c).tap();
  await expect(phone.lockButton).toHaveText(`Lock in ${c} when my turn starts`);
  await expect(page.locator('#planStatus')).toBeHidden();
  expect(phone.sentTo('/api/champion')).toEqual([{ championId: phone.champion(c).id, lock: false }]);
  expect((await phone.pickwire.api('/api/plan')).pick).toBeNull();
});

test('the first choice banned before the turn: the line gives the reason, the plan locks the next, and the board keeps the story',
  async ({ phone, page }) => {
    // The player picks first, so nobody else's pick can take the plan's choices.
    await phone.sim.phase('ChampSelect', { localCell: 0 });
    await phone.sim.control('POST', '/sim/advance');
    await phone.signIn();
    await expect(page.locator('#actionBar')).toHaveText('Your turn to ban.');
    const [banned, first, second, ...others] = await freeChampions(phone);
    // The player's own ban first, so that the pick is the action to plan.
    await phone.tile(banned).tap();
    await phone.lockButton.tap();
    await expect(phone.toast).toHaveText('Locked in the ban.');
    await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
    await savePlan(phone, [first, second], 'At once');
    await expect(phone.lockButton).toHaveText(`Locking ${first} when your turn starts. Tap to cancel`);

    // The others ban, an enemy the plan's first choice and nobody its second.
    const session = await phone.sim.control('GET', '/sim/session');
    const enemyCells = new Set(session.theirTeam.map((/** @type {any} */ m) => m.cellId));
    const bans = session.actions.flat().filter((/** @type {any} */ action) => action.type === 'ban' && !action.completed);
    bans.sort((/** @type {any} */ x, /** @type {any} */ y) => Number(enemyCells.has(y.actorCellId)) - Number(enemyCells.has(x.actorCellId)));
    bans.forEach((/** @type {any} */ action, /** @type {number} */ index) => Object.assign(action,
      { championId: phone.champion(index === 0 ? first : others[index]).id, completed: true, isInProgress: false }));
    await phone.sim.control('POST', '/sim/session', session);

    await expect(page.locator('#planLine')).toHaveText(`${first} banned: ${second} next`);
    await expect(phone.lockButton).toHaveText(`Locking ${second} when your turn starts. Tap to cancel`);
    await expect(page.getByRole('button', { name: 'Cancel the plan' })).toBeVisible();

    // No step past the turn's start: the plan locks by itself as it starts.
    await advanceUntil(phone, (summary) => myPickRunning(summary) || summary.me?.championId > 0);
    await expect(page.locator('#lockedBar p')).toHaveText(`Locked in: ${second}`);
    // The pick is done: no line for it, and the board says what happened.
    await expect(page.locator('#planStatus')).toBeHidden();
    await page.getByRole('button', { name: 'Show' }).tap();
    await expect(page.locator('#boardPlan .board-plan-head')).toHaveText(`Pick (done): 1 ${first}, 2 ${second}, at once`);
    await expect(page.locator('#boardPlan li')).toHaveText([`${first} banned: ${second} next`, `Locked ${second}`]);
    expect(phone.sentTo('/api/champion')).toEqual([{ championId: phone.champion(banned).id, lock: false },
      { championId: phone.champion(banned).id, lock: true }]);
  });

/** @typedef {{x: number, y: number, width: number, height: number}} Box */

/** @param {Box | null} a @param {Box | null} b */
function overlap(a, b) {
  if (!a || !b) return false;
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// `tiles`: a row of champions in view with the editor open; `lineTiles`: with the
// line under the lock button while the pick is coming up. On its side the grid
// starts under the bottom bar with the editor open, as it does under the
// favourites; at 200 % zoom the wait for the turn and a three-line lock button
// already fill the screen while the pick is coming up, and the line adds to them.
const SIZES = [
  { name: '390 px', viewport: { width: 390, height: 844 }, tiles: true, lineTiles: true },
  { name: '360 px', viewport: { width: 360, height: 800 }, tiles: true, lineTiles: true },
  { name: '200 % zoom', viewport: { width: 195, height: 422 }, tiles: true, lineTiles: false },
  { name: 'landscape', viewport: { width: 844, height: 390 }, tiles: false, lineTiles: false },
];

for (const { name, viewport, tiles, lineTiles } of SIZES) {
  test.describe(name, () => {
    test.use({ viewport });

    test('the editor open keeps the search box, the champions and the save button in view, none over another; the line fits; axe clean',
      async ({ phone, page }) => {
        await banTurn(phone);
        const [a, b] = await freeChampions(phone);
        await page.locator('#planToggle').tap();
        await phone.tile(a).tap();
        await phone.tile(b).tap();
        await expect(chips(phone)).toHaveCount(2);
        expect(await page.evaluate(() => window.scrollY)).toBe(0);

        /** @type {Array<[string, import('@playwright/test').Locator]>} */
        const parts = [
          ['header', page.locator('.top-bar')],
          ['action bar', page.locator('#actionBar')],
          ['plan row', page.locator('#planRow')],
          ['search box', page.locator('.search-box')],
          ['plan toggle', page.locator('#planToggle')],
          ['bottom bar', page.locator('#bottomBar')],
        ];
        if (tiles) {
          parts.push(['first tile', page.locator('#championGrid .tile').first()],
            ['second tile', page.locator('#championGrid .tile').nth(1)]);
        }
        const boxes = await Promise.all(parts.map(async ([label, locator]) => /** @type {const} */ ([label, await locator.boundingBox()])));
        for (const [label, box] of boxes) {
          expect(box, label).not.toBeNull();
          expect((box?.y ?? -1) >= 0 && (box?.y ?? 0) + (box?.height ?? 0) <= viewport.height, label + ' in view').toBe(true);
        }
        for (let i = 0; i < boxes.length; i++) {
          for (let j = i + 1; j < boxes.length; j++) {
            expect(overlap(boxes[i][1], boxes[j][1]), boxes[i][0] + ' over ' + boxes[j][0]).toBe(false);
          }
        }
        await checkScreen(page);
        await page.locator('#planToggle').tap();

        // The line under the lock button, for a plan waiting for the pick.
        await phone.sim.control('POST', '/sim/advance');
        await expect(page.locator('#actionBar')).toContainText('Coming up: your pick.');
        await savePlan(phone, [a, b], 'With 5 s left');
        await expect(page.locator('#planLine')).toHaveText(`Plan: 1 ${a}, 2 ${b}, with 5 s left`);
        await page.evaluate(() => window.scrollTo(0, 0));
        const line = await page.locator('#planLine').evaluate((element) => ({
          oneLine: element.getBoundingClientRect().height < 24,
          barTop: document.getElementById('bottomBar')?.getBoundingClientRect().top ?? 0,
          searchBottom: document.querySelector('.search-row')?.getBoundingClientRect().bottom ?? Infinity,
          tileBottom: document.querySelector('#championGrid .tile')?.getBoundingClientRect().bottom ?? Infinity,
        }));
        expect(line.oneLine, 'the reason on one line').toBe(true);
        expect(line.searchBottom, 'the search box and the plan button above the bar').toBeLessThanOrEqual(line.barTop);
        if (lineTiles) expect(line.tileBottom, 'a row of champions above the bar').toBeLessThanOrEqual(line.barTop);
        await checkScreen(page);
      });
  });
}
