// @ts-check
// The favourites row above the grid: pinned champions and the player's
// recent picks, kept on the phone; a tap on one chooses it, so a lock is
// two taps away.
const { test, expect } = require('./support/fixtures');
const { advanceUntil, banTurn, myPickRunning, freeChampions } = require('./support/draft');
const { checkScreen } = require('./support/screen_checks');

/** @typedef {import('./support/fixtures').Phone} Phone */

/** The names in the favourites row, in order. @param {Phone} phone */
function rowNames(phone) {
  return phone.page.locator('#favouriteChips .favourite-name').allTextContents();
}

test('pinning, then the pinned champion and the player\'s own pick in the row of the next draft, two taps from a lock',
  async ({ phone, page }) => {
    const row = page.locator('#favouriteRow');
    await banTurn(phone);
    // Nothing pinned or picked yet, nothing chosen: no row.
    await expect(row).toBeHidden();
    const [banned, pinned] = await freeChampions(phone);

    await phone.tile(pinned).tap();
    const pin = page.locator('#pinButton');
    await expect(pin).toHaveAccessibleName(`Pin ${pinned}`);
    await pin.tap();
    await expect(pin).toHaveAccessibleName(`Unpin ${pinned}`);
    await expect.poll(() => rowNames(phone)).toEqual([pinned]);
    await checkScreen(page);

    // The ban is no pick: it is not remembered.
    await phone.tile(banned).tap();
    await phone.lockButton.tap();
    await expect(phone.toast).toHaveText('Locked in the ban.');
    await advanceUntil(phone, myPickRunning);
    const picked = (await freeChampions(phone)).filter((name) => name !== pinned)[0];
    await phone.tile(picked).tap();
    await phone.lockButton.tap();
    await expect(page.locator('#lockedBar p')).toHaveText(`Locked in: ${picked}`);
    await expect.poll(() => rowNames(phone)).toEqual([pinned, picked]);

    // The next draft, on a phone opened afresh: the row is kept on it.
    await phone.sim.phase('ChampSelect');
    await advanceUntil(phone, myPickRunning);
    await page.reload();
    await expect(page.locator('#actionBar')).toHaveText('Your turn to pick.');
    await expect.poll(() => rowNames(phone)).toEqual([pinned, picked]);
    await expect(row.getByRole('button', { name: pinned, exact: true })).toHaveAttribute('aria-pressed', 'false');

    // Two taps: the favourite, then the lock.
    await row.getByRole('button', { name: picked, exact: true }).tap();
    await expect(row.getByRole('button', { name: picked, exact: true })).toHaveAttribute('aria-pressed', 'true');
    await expect(phone.lockButton).toHaveText(`Lock in pick: ${picked}`);
    await phone.lockButton.tap();
    await expect(page.locator('#lockedBar p')).toHaveText(`Locked in: ${picked}`);
    expect(phone.sentTo('/api/champion')).toContainEqual({ championId: phone.champion(picked).id, lock: true });
  });

test('unpinning takes a champion out of the row; one that cannot be picked is dimmed and says why',
  async ({ phone, page }) => {
    await phone.sim.phase('ChampSelect');
    await phone.sim.control('POST', '/sim/advance');
    const [first, second] = await freeChampions(phone);
    const ids = [first, second].map((name) => phone.champion(name).id);
    await page.addInitScript((pinned) => localStorage.setItem('favourites', JSON.stringify({ pinned, recent: [] })), ids);
    await phone.signIn();
    await expect(page.locator('#actionBar')).toHaveText('Your turn to ban.');
    const row = page.locator('#favouriteRow');
    await expect.poll(() => rowNames(phone)).toEqual([first, second]);

    // Banned by this player: the favourite shows it, like its tile.
    await row.getByRole('button', { name: first, exact: true }).tap();
    await phone.lockButton.tap();
    await expect(phone.toast).toHaveText('Locked in the ban.');
    await expect(row.getByRole('button', { name: `${first} (banned)`, exact: true })).toHaveAttribute('aria-disabled', 'true');

    await advanceUntil(phone, myPickRunning);
    await row.getByRole('button', { name: second, exact: true }).tap();
    await page.locator('#pinButton', { hasText: `Unpin ${second}` }).tap();
    await expect.poll(() => rowNames(phone)).toEqual([first]);
    await expect(page.locator('#pinButton')).toHaveAccessibleName(`Pin ${second}`);
    expect(JSON.parse(await page.evaluate(() => localStorage.getItem('favourites') ?? '{}')).pinned).toEqual([ids[0]]);
    await checkScreen(page);
  });
