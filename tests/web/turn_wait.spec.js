// @ts-check
// "Your turn in up to about N s" while the player's pick is still to come:
// the PC's bound from the draft's order and the running stage's time left,
// counted down on the phone, gone once the turn runs.
const { test, expect } = require('./support/fixtures');
const { advanceUntil, setTimer } = require('./support/draft');
const { checkScreen } = require('./support/screen_checks');

test('the wait shrinks as the stages before the pick pass, and goes when the turn starts', async ({ phone, page }) => {
  // Seat 2 picks in the third pick group; the first runs.
  await phone.sim.phase('ChampSelect', { localCell: 2 });
  await phone.signIn();
  const wait = page.locator('#turnWait');
  await advanceUntil(phone, (summary) => summary?.acting?.some((/** @type {any} */ seat) => seat.cellId === 0 && seat.type === 'pick'));
  // 25 s left of this step, then one whole step of 30 s for seats 5 and 6.
  await setTimer(phone, { adjustedTimeLeftInPhase: 25000, totalTimeInPhase: 30000, internalNowInEpochMs: Date.now() });
  await expect(wait).toHaveText(/^Your turn in up to about (55|50) s$/);
  await expect(page.locator('#actionBar')).toHaveText('Coming up: your pick. You can hover now.');
  await checkScreen(page);

  // Seats 5 and 6 pick: only their step's time is left.
  await phone.sim.control('POST', '/sim/advance');
  await setTimer(phone, { adjustedTimeLeftInPhase: 12000, totalTimeInPhase: 30000, internalNowInEpochMs: Date.now() });
  await expect(wait).toHaveText(/^Your turn in up to about (15|10) s$/);

  await phone.sim.control('POST', '/sim/advance');
  await expect(page.locator('#actionBar')).toHaveText('Your turn to pick.');
  await expect(wait).toBeHidden();
});

test('a snapshot taken before the phone asked is aged by the PC: the wait counts from the client\'s time, not the read',
  async ({ phone, page }) => {
    await phone.sim.phase('ChampSelect', { localCell: 2 });
    await advanceUntil(phone, (summary) => summary?.acting?.some((/** @type {any} */ seat) => seat.cellId === 5 && seat.type === 'pick'));
    // The client's snapshot is 20 s old: of its 45 s, 25 are left (read as is, 45 would show).
    await setTimer(phone, { adjustedTimeLeftInPhase: 45000, totalTimeInPhase: 50000, internalNowInEpochMs: Date.now() - 20000 });
    await phone.signIn();
    await expect(page.locator('#turnWait')).toHaveText(/^Your turn in up to about (25|20|15) s$/);
  });
