// @ts-check
// The champion-select tools where players look rather than read, at both
// phone sizes: skin pictures, skin and spell taps marked at once and taken
// back when refused, saved pages with their keystone and trees, the
// recommended page shown before it is applied, the custom page's applied
// status, and copying an active page the editor cannot show whole.
const { test, expect } = require('./support/fixtures');
const { banTurn, advanceUntil, myPickRunning, freeChampions, slowDown } = require('./support/draft');

/** @typedef {import('./support/fixtures').Phone} Phone */
/** @typedef {{id: number, name: string, slots: Array<{perks: Array<{id: number, name: string}>}>}} Tree */

/** Names of runes, trees and shards by id, from the catalogue Pickwire gives the phone. @param {Phone} phone */
async function runeNames(phone) {
  /** @type {{styles: Tree[], shards: Array<Array<{id: number, name: string}>>}} */
  const runes = await phone.pickwire.api('/api/runes/styles');
  /** @type {Map<number, string>} */
  const names = new Map();
  for (const tree of runes.styles) {
    names.set(tree.id, tree.name);
    for (const slot of tree.slots) for (const perk of slot.perks) names.set(perk.id, perk.name);
  }
  for (const row of runes.shards) for (const shard of row) names.set(shard.id, shard.name);
  return { runes, name: (/** @type {number} */ id) => names.get(id) ?? '?' };
}

/** Fails the next answers of `path` with a 400 and this message. @param {Phone} phone @param {string} path @param {string} error */
async function refuse(phone, path, error) {
  await phone.page.route('**' + path, (route) => route.fulfill({ status: 400, json: { error } }));
}

for (const [width, height] of [[390, 844], [360, 800]]) {
  test.describe(`${width}x${height}`, () => {
    test.use({ viewport: { width, height } });

    test('skins show their pictures from the CDN, and their names when a picture fails', async ({ phone, page }) => {
      await phone.sim.phase('ChampSelect', { queue: 'aram' });
      await phone.signIn();
      const { skins } = await phone.pickwire.api('/api/skins');
      const champion = phone.servers.catalogue.champions.find((c) => c.id === Math.floor(skins[0].id / 1000));
      const cdnId = String(champion?.img).replace(/\.png$/, '');
      await page.route(`**/cdn/img/champion/tiles/${cdnId}_1.jpg`, (route) => route.abort());
      await phone.openTab('Skins');

      const tiles = page.locator('#skinList .skin-tile');
      await expect(tiles.locator('.skin-name')).toHaveText(skins.map((/** @type {any} */ s) => s.name));
      for (const [index, skin] of skins.entries()) {
        const tile = tiles.nth(index);
        await expect(tile).toHaveAccessibleName(skin.name);
        if (skin.id % 1000 === 1) {
          await expect(tile.locator('img')).toHaveCount(0);
          await expect(tile.locator('.skin-picture')).toHaveText('No picture');
          continue;
        }
        const image = tile.locator('img');
        await expect(image).toHaveAttribute('src', `https://ddragon.leagueoflegends.com/cdn/img/champion/tiles/${cdnId}_${skin.id % 1000}.jpg`);
        await expect.poll(() => image.evaluate((img) => /** @type {HTMLImageElement} */ (img).naturalWidth)).toBe(64);
      }
    });

    test('a skin tap is marked at once and taken back with a notice when refused', async ({ phone, page }) => {
      await phone.sim.phase('ChampSelect', { queue: 'aram' });
      await phone.signIn();
      await phone.openTab('Skins');
      const chosen = page.locator('#skinList .skin-tile.chosen .skin-name');
      const names = page.locator('#skinList .skin-name');
      await expect(names).not.toHaveCount(0);
      const [first, second, third] = await names.allTextContents();
      expect(third).toBeTruthy(); // a third skin to be refused
      await expect(chosen).toHaveText([first]);

      await slowDown(phone, '/api/skin', 1500);
      await page.locator('#skinList .skin-tile').nth(1).tap();
      await expect(chosen).toHaveText([second], { timeout: 500 });
      await expect(phone.toast).toHaveText('Skin selected');
      await expect(chosen).toHaveText([second]);
      await page.unroute('**/api/skin');

      await refuse(phone, '/api/skin', 'Could not change the skin.');
      await page.locator('#skinList .skin-tile').nth(2).tap();
      await expect(phone.toast).toHaveText('Could not change the skin.');
      await expect(phone.toast).toHaveClass(/error/);
      await expect(chosen).toHaveText([second]);
    });

    test('a spell tap is marked at once and taken back with a notice when refused', async ({ phone, page }) => {
      await phone.sim.phase('ChampSelect');
      await phone.signIn();
      await phone.openTab('Spells');
      const marked = page.locator('#spellsPanel .chip.chosen .chip-name');
      await expect(marked).toHaveText(['Flash', 'Ignite']);
      const chip = (/** @type {number} */ slot, /** @type {string} */ name) =>
        page.locator('#spellGrid' + slot).getByRole('button', { name, exact: true });

      await slowDown(phone, '/api/spells', 1500);
      await chip(2, 'Heal').tap();
      await expect(marked).toHaveText(['Flash', 'Heal'], { timeout: 500 });
      await expect(phone.toast).toHaveText('Spells updated');
      await expect(marked).toHaveText(['Flash', 'Heal']);
      await page.unroute('**/api/spells');

      await refuse(phone, '/api/spells', 'League did not accept the spell change.');
      await chip(1, 'Ghost').tap();
      await expect(phone.toast).toHaveText('League did not accept the spell change.');
      await expect(phone.toast).toHaveClass(/error/);
      await expect(marked).toHaveText(['Flash', 'Heal']);
    });

    test('saved pages show their keystone and trees', async ({ phone, page }) => {
      await phone.sim.phase('ChampSelect');
      await phone.signIn();
      const { name } = await runeNames(phone);
      const { pages } = await phone.pickwire.api('/api/runes');
      expect(pages.length).toBeGreaterThan(0);
      await phone.openTab('Runes');
      const rows = page.locator('#savedRunes .row-button');
      await expect(rows.locator('.page-runes')).toHaveText(pages.map((/** @type {any} */ p) =>
        `${name(p.keystone)} · ${name(p.primary)} + ${name(p.sub)}`));
      await expect(rows.first()).toContainText(pages[0].name);
      await expect(rows.locator('img.page-keystone')).toHaveCount(pages.length);
    });

    test('the recommended page is shown before it is applied, and applied as shown', async ({ phone, page }) => {
      await banTurn(phone);
      await advanceUntil(phone, myPickRunning);
      const [champion] = await freeChampions(phone);
      await phone.tile(champion).tap();
      await expect(page.locator('#actionBar')).toContainText(`Hovering ${champion}.`);
      const { name } = await runeNames(phone);
      const writesBefore = (await phone.sim.control('GET', '/sim/log')).length;

      await phone.openTab('Runes');
      await page.getByRole('tab', { name: 'Recommended' }).tap();
      const preview = await phone.pickwire.api('/api/runes/recommended');
      const area = page.locator('#recommendedPreview');
      await expect(area.locator('.rune-preview-head')).toHaveText(
        `For ${champion}: ${name(preview.perks[0])} · ${name(preview.primary)} + ${name(preview.sub)}`);
      await expect(area.locator('li')).toHaveText(preview.perks.slice(1).map(name));
      expect((await phone.sim.control('GET', '/sim/log')).length).toBe(writesBefore);

      await page.getByRole('button', { name: 'Apply recommended runes' }).tap();
      await expect(phone.toast).toHaveText("Applied League's recommended runes.");
      const { pages } = await phone.sim.control('GET', '/sim/pages');
      const written = pages.find((/** @type {any} */ p) => p.name === 'Pickwire');
      expect(written.selectedPerkIds).toEqual(preview.perks);
    });

    test('during a ban, recommended runes follow the pick intent, or wait for one and say why',
      async ({ phone, page }) => {
        await banTurn(phone);
        const [banned] = await freeChampions(phone);
        await phone.tile(banned).tap();
        await expect(phone.lockButton).toHaveText(`Ban ${banned}`);
        await phone.openTab('Runes');
        await page.getByRole('tab', { name: 'Recommended' }).tap();
        const message = 'Runes follow your pick, not your ban. Hover the champion you want to play, then try again.';
        await expect(page.locator('#recommendedPreview')).toHaveText(message);
        // Nothing to apply yet: the button says so before a tap, not after.
        const apply = page.getByRole('button', { name: 'Apply recommended runes' });
        await expect(apply).toBeDisabled();
        await expect(apply).toHaveAccessibleDescription(
          'Not during your ban: runes follow the champion you will play. Hover it on your PC, or wait for your pick.');
        await expect(page.locator('#recommendedWhy')).toBeVisible();

        // The player said what they want to play: the runes are for that.
        const intentName = (await freeChampions(phone)).find((name) => name !== banned);
        const intent = phone.servers.catalogue.champions.find((c) => c.name === intentName);
        const session = await phone.sim.control('GET', '/sim/session');
        const me = session.myTeam.find((/** @type {any} */ m) => m.cellId === session.localPlayerCellId);
        me.championPickIntent = intent?.id;
        await phone.sim.control('POST', '/sim/session', session);
        await expect(page.locator('#recommendedPreview .rune-preview-head')).toContainText(`For ${intent?.name}:`);
        await expect(page.locator('#recommendedWhy')).toBeHidden();
        await apply.tap();
        await expect(phone.toast).toHaveText("Applied League's recommended runes.");
      });

    test('the custom page says it was applied until it changes', async ({ phone, page }) => {
      await phone.sim.phase('ChampSelect');
      await phone.signIn();
      await phone.openTab('Runes');
      await page.getByRole('tab', { name: 'Custom' }).tap();
      const status = page.locator('#runeStatus');
      await expect(status).toHaveText('Ready to apply.'); // filled from the active page
      await page.getByRole('button', { name: 'Apply these runes' }).tap();
      await expect(phone.toast).toHaveText('Custom runes applied.');
      await expect(status).toHaveText('Applied to your "Pickwire" page.');
      await phone.nextState();
      await expect(status).toHaveText('Applied to your "Pickwire" page.');

      const shards = page.locator('#runeEditor').getByRole('group', { name: 'Stat shards row 1', exact: true });
      await shards.locator('.rune-tile:not(.chosen)').first().tap();
      await expect(status).toHaveText('Ready to apply.');
    });

    test('"Start from my active page" takes over only what the editor can show, and says what is missing',
      async ({ phone, page }) => {
        const { runes, name } = await runeNames(phone);
        const { pages } = await phone.sim.control('GET', '/sim/pages');
        const active = pages.find((/** @type {any} */ p) => p.current === true);
        const sub = runes.styles.find((tree) => tree.id === active.subStyleId);
        if (!sub) throw new Error('no second tree');
        const cases = [
          { name: 'two second-tree runes of one row', second: [sub.slots[1].perks[0].id, sub.slots[1].perks[1].id],
            kept: [sub.slots[1].perks[0].id] },
          { name: 'a second-tree keystone', second: [sub.slots[0].perks[0].id, sub.slots[2].perks[0].id],
            kept: [sub.slots[2].perks[0].id] },
        ];
        await phone.sim.phase('ChampSelect');
        await phone.signIn();
        await phone.openTab('Runes');
        await page.getByRole('tab', { name: 'Custom' }).tap();
        for (const row of cases) {
          await test.step(row.name, async () => {
            active.selectedPerkIds.splice(4, 2, ...row.second);
            await phone.sim.control('POST', '/sim/pages', { pages });
            await phone.clearToast();
            await page.getByRole('button', { name: 'Start from my active page' }).tap();
            await expect(phone.toast).toHaveText(
              'Copied what fits from your active page. Still needed: 2 second tree runes');
            await expect(page.locator('#runeStatus')).toHaveText('Still needed: 2 second tree runes');
            await expect(page.getByRole('button', { name: 'Apply these runes' })).toBeDisabled();
            await expect(page.locator('#runeEditor [aria-label^="Second tree row"] .rune-tile.chosen .rune-name'))
              .toHaveText(row.kept.map(name));
          });
        }
      });
  });
}
