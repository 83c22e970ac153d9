// @ts-check
// The countdown pill against a client whose timer is a snapshot: within one
// timer it only ever counts down, even when the PC's reading says more time
// is left than the pill shows; a new timer sets it afresh.
const { test, expect } = require('./support/fixtures');
const { setTimer } = require('./support/draft');

/** The pill's whole seconds. @param {string} text */
function seconds(text) {
  const match = /^(?:(\d+):)?(\d+)s?$/.exec(text);
  return match ? Number(match[1] ?? 0) * 60 + Number(match[2]) : NaN;
}

test('a snapshot the PC cannot age does not move the pill back up; the next stage does', async ({ phone, page }) => {
  // Over REST alone: the live model would age the one event of the session itself.
  await phone.sim.control('POST', '/sim/stream', { refuse: true });
  await phone.sim.control('POST', '/sim/drop');
  await expect.poll(async () => (await phone.pickwire.api('/api/state')).live).toBe(false);
  await phone.sim.phase('ChampSelect');
  // A snapshot without its stamp: the PC takes each read of it as fresh, so
  // every poll says 20 s are left while time goes on.
  await setTimer(phone, { adjustedTimeLeftInPhase: 20000, totalTimeInPhase: 24000, internalNowInEpochMs: undefined });
  await phone.signIn();
  const pill = page.locator('#countdown');
  await expect(pill).toHaveText(/^\d+s$/);

  /** @type {number[]} */
  const seen = [];
  for (let poll = 0; poll < 3; poll++) {
    await phone.nextState();
    // The page paints the state it just got on its next tick.
    await page.waitForTimeout(300);
    seen.push(seconds(await pill.innerText()));
  }
  expect(seen.length).toBe(3);
  for (let i = 1; i < seen.length; i++) expect(seen[i], `pill readings ${seen}`).toBeLessThanOrEqual(seen[i - 1]);
  expect(seen[seen.length - 1], `pill readings ${seen}`).toBeLessThan(20);

  // Banning starts: a new stage with a timer of its own.
  await phone.sim.control('POST', '/sim/advance');
  await expect(pill).toHaveText(/^(2[6-9]|30)s$/);
});
