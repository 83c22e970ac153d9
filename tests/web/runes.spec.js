// @ts-check
// The rune tab against the simulated client: the custom editor's rules and
// what it sends, the page dialog when the client has no room for another
// page, filling from the active page, and what the page takes from the server
// as text or as a picture.
const { test, expect } = require('./support/fixtures');

/** @typedef {import('./support/fixtures').Phone} Phone */
/** @typedef {{id: number, name: string, icon: string}} Rune */
/** @typedef {{id: number, name: string, slots: Array<{perks: Rune[]}>}} Tree */

/** The catalogue as Pickwire hands it to the phone. @param {Phone} phone @returns {Promise<{styles: Tree[], shards: Rune[][]}>} */
function catalogue(phone) {
  return phone.pickwire.api('/api/runes/styles');
}

/** @param {{styles: Tree[]}} runes @param {string} name */
function tree(runes, name) {
  const found = runes.styles.find((style) => style.name === name);
  if (!found) throw new Error('no tree ' + name);
  return found;
}

/** The names in row `row` of a tree. @param {Tree} style @param {number} row */
function names(style, row) {
  return style.slots[row].perks.map((perk) => perk.name);
}

/** A row of the editor, by its label. @param {Phone} phone @param {string} label */
function editorRow(phone, label) {
  return phone.page.locator('#runeEditor').getByRole('group', { name: label, exact: true });
}

/** @param {Phone} phone @param {string} label @param {string} name */
async function tapRune(phone, label, name) {
  await editorRow(phone, label).getByRole('button', { name, exact: true }).tap();
}

/** Names of the chosen tiles of a row. @param {Phone} phone @param {string} label */
function chosen(phone, label) {
  return editorRow(phone, label).locator('.rune-tile.chosen .rune-name');
}

/** Champion select, the rune tab's custom editor open, filled quietly and then cleared. @param {Phone} phone */
async function emptyEditor(phone) {
  await phone.sim.phase('ChampSelect');
  await phone.signIn();
  await phone.openTab('Runes');
  await phone.page.getByRole('tab', { name: 'Custom' }).tap();
  await expect(phone.page.locator('#runeStatus')).toHaveText('Ready to apply.');
  await phone.page.getByRole('button', { name: 'Clear' }).tap();
  await expect(phone.page.locator('#runeStatus')).toHaveText('Still needed: main tree, second tree, stat shards');
}

/** The simulated client's rune pages. @param {Phone} phone @returns {Promise<Array<Record<string, any>>>} */
async function simPages(phone) {
  return (await phone.sim.control('GET', '/sim/pages')).pages;
}

test('second-tree runes come from two different rows; the second tree chosen as main is cleared', async ({ phone }) => {
  await emptyEditor(phone);
  const runes = await catalogue(phone);
  const second = tree(runes, 'Domination');
  const rows = [1, 2, 3].map((row) => names(second, row));
  const cases = [
    // A rune of a row already chosen replaces it.
    { name: 'row 1, row 2, another row 1', taps: [[1, 0], [2, 0], [1, 1]], left: [[rows[0][1]], [rows[1][0]], []] },
    // A third rune drops the one chosen first.
    { name: 'rows 1, 2 and 3', taps: [[1, 0], [2, 0], [3, 0]], left: [[], [rows[1][0]], [rows[2][0]]] },
    // A chosen rune tapped again is removed.
    { name: 'row 2 twice', taps: [[2, 1], [2, 1]], left: [[], [], []] },
  ];
  for (const row of cases) {
    await test.step(row.name, async () => {
      await phone.page.getByRole('button', { name: 'Clear' }).tap();
      await tapRune(phone, 'Main tree', 'Precision');
      await tapRune(phone, 'Second tree', 'Domination');
      for (const [line, index] of row.taps) await tapRune(phone, 'Second tree row ' + line, rows[line - 1][index]);
      for (const line of [1, 2, 3]) await expect(chosen(phone, 'Second tree row ' + line)).toHaveText(row.left[line - 1]);
    });
  }

  await test.step('the second tree as main tree', async () => {
    await tapRune(phone, 'Second tree row 1', rows[0][0]);
    await tapRune(phone, 'Main tree', 'Domination');
    await expect(chosen(phone, 'Main tree')).toHaveText(['Domination']);
    await expect(editorRow(phone, 'Keystone').locator('.rune-name')).toHaveText(names(second, 0));
    await expect(chosen(phone, 'Second tree')).toHaveCount(0);
    await expect(editorRow(phone, 'Second tree').locator('.rune-name'))
      .toHaveText(runes.styles.filter((style) => style.name !== 'Domination').map((style) => style.name));
    await expect(editorRow(phone, 'Second tree row 1')).toHaveCount(0);
    await expect(phone.page.locator('#runeStatus')).toHaveText('Still needed: main tree runes, second tree, stat shards');
  });
});

test('the status line, and the nine runes sent in row order', async ({ phone, page }) => {
  await emptyEditor(phone);
  const runes = await catalogue(phone);
  const main = tree(runes, 'Sorcery');
  const second = tree(runes, 'Resolve');
  const status = page.locator('#runeStatus');
  const apply = page.getByRole('button', { name: 'Apply these runes' });
  await expect(apply).toBeDisabled();

  await tapRune(phone, 'Main tree', 'Sorcery');
  await expect(status).toHaveText('Still needed: main tree runes, second tree, stat shards');
  await tapRune(phone, 'Keystone', names(main, 0)[1]);
  for (const row of [1, 2, 3]) await tapRune(phone, 'Main rune ' + row, names(main, row)[row - 1]);
  await expect(status).toHaveText('Still needed: second tree, stat shards');

  await tapRune(phone, 'Second tree', 'Resolve');
  await expect(status).toHaveText('Still needed: 2 second tree runes, stat shards');
  // Row 3 first, row 1 second: the page still lists row 1 first.
  await tapRune(phone, 'Second tree row 3', names(second, 3)[2]);
  await tapRune(phone, 'Second tree row 1', names(second, 1)[0]);
  await expect(status).toHaveText('Still needed: stat shards');
  await expect(apply).toBeDisabled();
  for (const row of [0, 1, 2]) await tapRune(phone, 'Stat shards row ' + (row + 1), runes.shards[row][row].name);
  await expect(status).toHaveText('Ready to apply.');

  await apply.tap();
  await expect(phone.toast).toHaveText('Custom runes applied.');
  const perks = [
    main.slots[0].perks[1].id, main.slots[1].perks[0].id, main.slots[2].perks[1].id, main.slots[3].perks[2].id,
    second.slots[1].perks[0].id, second.slots[3].perks[2].id,
    runes.shards[0][0].id, runes.shards[1][1].id, runes.shards[2][2].id,
  ];
  expect(phone.sentTo('/api/runes/custom')).toEqual([{ primary: main.id, sub: second.id, perks }]);
  const written = (await simPages(phone)).find((p) => p.name === 'Pickwire');
  expect(written).toMatchObject({ primaryStyleId: main.id, subStyleId: second.id, selectedPerkIds: perks, current: true });
});

test('a full set of pages: the dialog, its confirmation, cancelling and overwriting; names stay text', async ({ phone, page }) => {
  const pages = await simPages(phone);
  pages[1].name = '<b>x</b>';
  const target = pages[1].id;
  await phone.sim.control('POST', '/sim/pages', { pages, limit: 2 });
  await phone.sim.phase('ChampSelect', { queue: 'aram' });
  await phone.signIn();
  await phone.openTab('Runes');
  await expect(page.locator('#savedRunes .page-name')).toHaveText(['Mid Comet', '<b>x</b>']);
  await expect(page.locator('#savedRunes .row-button.chosen .page-name')).toHaveText(['Mid Comet']);
  await expect(page.locator('#savedRunes .badge')).toHaveText(['ACTIVE']);

  const dialog = page.getByRole('dialog', { name: 'Your rune pages are full' });
  const confirm = page.locator('#pageConfirm');
  await page.getByRole('tab', { name: 'Recommended' }).tap();
  await page.getByRole('button', { name: 'Apply recommended runes' }).tap();
  await expect(dialog).toBeVisible();
  await expect(phone.toast).not.toHaveClass(/show/);
  await expect(page.locator('#pageChoices .page-name')).toHaveText(['Mid Comet', '<b>x</b>']);
  await expect(confirm).toBeHidden();

  await test.step('a page chosen, then "No, go back" and "Cancel" write nothing', async () => {
    const logBefore = (await phone.sim.control('GET', '/sim/log')).length;
    const pagesBefore = await simPages(phone);
    await dialog.getByRole('button', { name: '<b>x</b>' }).tap();
    await expect(confirm).toBeVisible();
    await expect(page.locator('#pageConfirmText')).toHaveText('Overwrite <b>x</b>? The runes saved on it will be lost.');
    await expect(page.locator('#pageConfirmText strong')).toHaveText('<b>x</b>');
    await expect(page.locator('b')).toHaveCount(0);
    await page.getByRole('button', { name: 'No, go back' }).tap();
    await expect(confirm).toBeHidden();
    await dialog.getByRole('button', { name: 'Mid Comet' }).tap();
    await page.getByRole('button', { name: 'Cancel' }).tap();
    await expect(dialog).toBeHidden();
    expect((await phone.sim.control('GET', '/sim/log')).length).toBe(logBefore);
    expect(await simPages(phone)).toEqual(pagesBefore);
  });

  await test.step('"Yes, overwrite it" repeats the request with the page', async () => {
    await page.getByRole('button', { name: 'Apply recommended runes' }).tap();
    await dialog.getByRole('button', { name: '<b>x</b>' }).tap();
    await page.getByRole('button', { name: 'Yes, overwrite it' }).tap();
    await expect(dialog).toBeHidden();
    await expect(phone.toast).toHaveText('Applied League\'s recommended runes.');
    expect(phone.sentTo('/api/runes/recommended')).toEqual([{}, {}, { replaceId: target }]);
    const overwritten = (await simPages(phone)).find((p) => p.id === target);
    expect(overwritten).toMatchObject({ name: 'Pickwire', current: true });
    await page.getByRole('tab', { name: 'Saved' }).tap();
    await expect(page.locator('#savedRunes .page-name')).toHaveText(['Mid Comet', 'Pickwire']);
    await expect(page.locator('#savedRunes .row-button.chosen .page-name')).toHaveText(['Pickwire']);
  });
});

test('pages full with none that may be replaced: a notice and no dialog', async ({ phone, page }) => {
  const fixed = (await simPages(phone)).filter((p) => p.isEditable === false && p.isDeletable === false);
  expect(fixed.length).toBeGreaterThan(0);
  await phone.sim.control('POST', '/sim/pages', { pages: fixed, limit: 0 });
  await phone.sim.phase('ChampSelect', { queue: 'aram' });
  await phone.signIn();
  await phone.openTab('Runes');
  await page.getByRole('tab', { name: 'Recommended' }).tap();
  // The write's answer, not the preview's.
  const answer = page.waitForResponse((response) =>
    response.url().endsWith('/api/runes/recommended') && response.request().method() === 'POST');
  await page.getByRole('button', { name: 'Apply recommended runes' }).tap();
  expect(await (await answer).json()).toMatchObject({ needsPage: true, pages: [] });
  await expect(phone.toast).toHaveText('Your rune pages are full. Delete one in the League client and try again.');
  await expect(phone.toast).toHaveClass(/error/);
  await expect(page.locator('#pageDialog')).toBeHidden();
});

test('the active page: an incomplete one is skipped quietly and named on request; a complete one is copied', async ({ phone, page }) => {
  const pages = await simPages(phone);
  const active = pages.find((p) => p.current === true);
  const full = [...active.selectedPerkIds];
  active.selectedPerkIds = full.slice(0, 6);
  await phone.sim.control('POST', '/sim/pages', { pages });
  await phone.sim.phase('ChampSelect');
  await phone.signIn();
  await phone.openTab('Runes');
  const filled = page.waitForResponse('**/api/runes/current');
  await page.getByRole('tab', { name: 'Custom' }).tap();
  await filled;
  await expect(page.locator('#runeEditor .rune-tile.chosen')).toHaveCount(0);
  await expect(page.locator('#runeStatus')).toHaveText('Still needed: main tree, second tree, stat shards');
  await expect(phone.toast).not.toHaveClass(/show/);

  await page.getByRole('button', { name: 'Start from my active page' }).tap();
  await expect(phone.toast).toHaveText('Your active page is not complete.');
  await expect(phone.toast).toHaveClass(/error/);

  active.selectedPerkIds = full;
  await phone.sim.control('POST', '/sim/pages', { pages });
  await page.getByRole('button', { name: 'Start from my active page' }).tap();
  await expect(phone.toast).toHaveText('Copied your active page');
  await expect(phone.toast).not.toHaveClass(/error/);
  const runes = await catalogue(phone);
  const treeName = (/** @type {number} */ id) => runes.styles.find((style) => style.id === id)?.name;
  await expect(chosen(phone, 'Main tree')).toHaveText([String(treeName(active.primaryStyleId))]);
  await expect(chosen(phone, 'Second tree')).toHaveText([String(treeName(active.subStyleId))]);
  await expect(page.locator('#runeStatus')).toHaveText('Ready to apply.');
  await expect(page.locator('#runeEditor .rune-tile.chosen')).toHaveCount(2 + 9);
});

test('rune icons load only from http or https addresses', async ({ phone, page }) => {
  const runes = await catalogue(phone);
  const [pathTree, scriptTree] = runes.styles;
  pathTree.icon = '/lol-game-data/assets/v1/perk-images/Styles/7201_Precision.png';
  scriptTree.icon = 'javascript:window.iconRan=1';
  const webIcon = runes.styles[2].icon;
  expect(webIcon).toMatch(/^http:\/\/127\.0\.0\.1:\d+\//);
  await page.route('**/api/runes/styles', (route) => route.fulfill({ json: runes }));
  const requested = /** @type {string[]} */ ([]);
  page.on('request', (request) => requested.push(request.url()));
  await phone.sim.phase('ChampSelect');
  await phone.signIn();
  await phone.openTab('Runes');
  await page.getByRole('tab', { name: 'Custom' }).tap();

  const tile = (/** @type {string} */ name) => editorRow(phone, 'Main tree').getByRole('button', { name, exact: true });
  await expect(tile(runes.styles[2].name).locator('img')).toHaveAttribute('src', webIcon);
  for (const style of [pathTree, scriptTree]) {
    await expect(tile(style.name)).toHaveText(style.name);
    await expect(tile(style.name).locator('img')).toHaveCount(0);
  }
  expect(requested.filter((url) => url.includes('7201_Precision') || url.startsWith('javascript:'))).toEqual([]);
  expect(await page.evaluate(() => /** @type {any} */ (window).iconRan)).toBeUndefined();
});
