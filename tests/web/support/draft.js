// @ts-check
// Steps through the simulated draft that several specs share: reading the
// state as Pickwire answers it and moving the draft on to a wanted step.
const { expect } = require('@playwright/test');

/** @typedef {import('./fixtures').Phone} Phone */

/** The state as Pickwire answers it right now. @param {Phone} phone */
function state(phone) {
  return phone.pickwire.api('/api/state');
}

/**
 * Moves the simulated draft on until `done` holds for the state's summary.
 * @param {Phone} phone @param {(summary: any) => boolean} done
 */
async function advanceUntil(phone, done) {
  for (let step = 0; step < 12; step++) {
    if (done((await state(phone)).champSelect)) return;
    await phone.sim.control('POST', '/sim/advance');
    // Pickwire hears of the step on the client's event stream a moment after the client took it.
    await phone.page.waitForTimeout(250);
  }
  throw new Error('the draft never reached the wanted step');
}

/** Champion select in ranked draft with the player's ban running, signed in. @param {Phone} phone */
async function banTurn(phone) {
  await phone.sim.phase('ChampSelect');
  await phone.sim.control('POST', '/sim/advance');
  await phone.signIn();
  await expect(phone.page.locator('#actionBar')).toHaveText('Your turn to ban.');
}

/** @param {any} summary */
const myPickRunning = (summary) => summary?.action?.type === 'pick' && summary.action.isInProgress === true;

/** Names of champions nobody has banned, picked or hovered, in catalogue order. @param {Phone} phone */
async function freeChampions(phone) {
  // A draft the client just opened reaches Pickwire on the event stream a moment later.
  await expect.poll(async () => (await state(phone)).champSelect !== undefined,
    { message: 'Pickwire shows the draft' }).toBe(true);
  const summary = (await state(phone)).champSelect;
  const available = new Set(summary.available ?? phone.servers.catalogue.champions.map((c) => c.id));
  const taken = new Set([...summary.bans, ...summary.team.flatMap((/** @type {any} */ m) => [m.championId, m.intent])]);
  return phone.servers.catalogue.champions.filter((c) => available.has(c.id) && !taken.has(c.id)).map((c) => c.name);
}

/** Replaces the session's timer, which then stands still. @param {Phone} phone @param {Record<string, unknown>} timer */
async function setTimer(phone, timer) {
  const session = await phone.sim.control('GET', '/sim/session');
  session.timer = { ...session.timer, ...timer };
  await phone.sim.control('POST', '/sim/session', session);
}

/** Holds every answer of `path` for `ms` before letting it through. @param {Phone} phone @param {string} path @param {number} ms */
async function slowDown(phone, path, ms) {
  await phone.page.route('**' + path, async (route) => {
    await new Promise((resolve) => setTimeout(resolve, ms));
    await route.continue();
  });
}

module.exports = { state, advanceUntil, banTurn, myPickRunning, freeChampions, setTimer, slowDown };
