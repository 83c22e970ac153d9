// @ts-check
// The spell and skin tabs against the simulated champion select: the swap
// rule, the usual pair kept on the phone, and the skin list.
const { test, expect } = require('./support/fixtures');

/** @typedef {import('./support/fixtures').Phone} Phone */

/** The spells the simulated client holds for the player, as [spell 1, spell 2]. @param {Phone} phone */
async function clientSpells(phone) {
  const me = (await phone.pickwire.api('/api/state')).champSelect.me;
  return [me.spell1Id, me.spell2Id];
}

/** The chip of a spell in slot 1 or 2. @param {Phone} phone @param {number} slot @param {string} name */
function chip(phone, slot, name) {
  return phone.page.locator('#spellGrid' + slot).getByRole('button', { name, exact: true });
}

/** Names of the marked chips of both slots. @param {Phone} phone */
function marked(phone) {
  return phone.page.locator('#spellsPanel .chip.chosen .chip-name');
}

test('choosing a spell: the other slot\'s spell swaps, the same slot\'s spell sends the pair unchanged', async ({ phone }) => {
  await phone.sim.phase('ChampSelect');
  await phone.signIn();
  await phone.openTab('Spells');
  await expect(marked(phone)).toHaveText(['Flash', 'Ignite']);

  const cases = [
    { name: 'Ignite in slot 1, where Flash is', slot: 1, spell: 'Ignite', sent: [14, 4], marks: ['Ignite', 'Flash'] },
    { name: 'Ignite in slot 1 again', slot: 1, spell: 'Ignite', sent: [14, 4], marks: ['Ignite', 'Flash'] },
    { name: 'Ignite in slot 2, where Flash is', slot: 2, spell: 'Ignite', sent: [4, 14], marks: ['Flash', 'Ignite'] },
    { name: 'Heal in slot 2', slot: 2, spell: 'Heal', sent: [4, 7], marks: ['Flash', 'Heal'] },
  ];
  for (const row of cases) {
    await test.step(row.name, async () => {
      const sentBefore = phone.sentTo('/api/spells').length;
      await phone.clearToast();
      await chip(phone, row.slot, row.spell).tap();
      await expect(phone.toast).toHaveText('Spells updated');
      expect(phone.sentTo('/api/spells').slice(sentBefore)).toEqual([{ spell1Id: row.sent[0], spell2Id: row.sent[1] }]);
      await expect(marked(phone)).toHaveText(row.marks);
      expect(await clientSpells(phone)).toEqual(row.sent);
    });
  }
});

test('the usual pair: nothing saved before the spells are known, none to use, then saved and used', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect');
  const session = await phone.sim.control('GET', '/sim/session');
  const me = session.myTeam.find((/** @type {any} */ member) => member.cellId === session.localPlayerCellId);
  me.spell1Id = 0;
  me.spell2Id = 0;
  await phone.sim.control('POST', '/sim/session', session);
  await phone.signIn();
  await phone.openTab('Spells');
  await expect(marked(phone)).toHaveCount(0);
  await phone.nextState();

  await page.getByRole('button', { name: 'Save these as my usual' }).tap();
  await expect(phone.toast).not.toHaveClass(/show/);
  expect(await page.evaluate(() => localStorage.getItem('usual'))).toBeNull();
  await expect(page.locator('#usualLine')).toHaveText('');

  for (const stored of [null, 'not a pair', '[4]']) {
    await test.step('"Use my usual" with ' + (stored ?? 'nothing') + ' stored', async () => {
      await page.evaluate((value) => {
        if (value === null) localStorage.removeItem('usual');
        else localStorage.setItem('usual', value);
      }, stored);
      await phone.clearToast();
      await page.getByRole('button', { name: 'Use my usual' }).tap();
      await expect(phone.toast).toHaveText('Save a pair first');
      await expect(phone.toast).toHaveClass(/error/);
      expect(phone.sentTo('/api/spells')).toEqual([]);
    });
  }

  await phone.pickwire.api('/api/spells', { spell1Id: 4, spell2Id: 14 });
  await expect(marked(phone)).toHaveText(['Flash', 'Ignite']);
  await page.getByRole('button', { name: 'Save these as my usual' }).tap();
  await expect(phone.toast).toHaveText('Saved as your usual pair');
  await expect(page.locator('#usualLine')).toHaveText('Your usual: Flash and Ignite');
  expect(await page.evaluate(() => localStorage.getItem('usual'))).toBe('[4,14]');

  await phone.pickwire.api('/api/spells', { spell1Id: 6, spell2Id: 7 });
  await expect(marked(phone)).toHaveText(['Ghost', 'Heal']);
  await page.getByRole('button', { name: 'Use my usual' }).tap();
  await expect(phone.toast).toHaveText('Spells updated');
  expect(phone.sentTo('/api/spells')).toEqual([{ spell1Id: 4, spell2Id: 14 }]);
  await expect(marked(phone)).toHaveText(['Flash', 'Ignite']);

  // The pair outlives the page.
  await page.reload();
  await phone.openTab('Spells');
  await expect(page.locator('#usualLine')).toHaveText('Your usual: Flash and Ignite');
});

test('the skin list: empty without a champion; after a choice it reloads and the mark follows the client', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect');
  await phone.signIn();
  await phone.openTab('Skins');
  const list = page.locator('#skinList');
  await expect(list).toHaveText('Hover or lock a champion to see your skins for it.');
  await expect(list.getByRole('button')).toHaveCount(0);

  await phone.sim.phase('ChampSelect', { queue: 'aram' });
  const { skins } = await phone.pickwire.api('/api/skins');
  expect(skins.length).toBeGreaterThan(1);
  await expect(page.locator('#actionBar')).toContainText('Locked in:');
  await phone.openTab('Skins');
  const rows = list.getByRole('button');
  await expect(rows).toHaveText(skins.map((/** @type {{name: string}} */ skin) => skin.name));
  await expect(list.locator('.chosen')).toHaveText([skins[0].name]);

  const loads = () => phone.apiRequests.filter((request) => request === 'GET /api/skins').length;
  const loadsBefore = loads();
  await rows.nth(1).tap();
  await expect(phone.toast).toHaveText('Skin selected');
  expect(phone.sentTo('/api/skin')).toEqual([{ skinId: skins[1].id }]);
  await expect.poll(loads).toBe(loadsBefore + 1);
  await expect(list.locator('.chosen')).toHaveText([skins[1].name]);
  expect((await phone.pickwire.api('/api/state')).champSelect.me.skinId).toBe(skins[1].id);
});
