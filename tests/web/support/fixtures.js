// @ts-check
// Playwright fixtures: one simulator and one Pickwire per worker, and per
// test a phone page whose outside requests stay on this machine.
const base = require('@playwright/test');
const { Sim, Pickwire, cdnCatalogue } = require('./servers');
const { keepOnMachine, CDN_ORIGIN } = require('./routing');

/**
 * @typedef {{sim: Sim, pickwire: Pickwire, catalogue: import('./routing').Catalogue}} Servers
 * @typedef {{manifestVersion: string | null, realCatalogue: boolean, push: boolean}} Options
 */


const test = base.test.extend(
  /** @type {import('@playwright/test').Fixtures<{phone: Phone}, Options & {servers: Servers}, base.PlaywrightTestArgs & base.PlaywrightTestOptions, base.PlaywrightWorkerArgs & base.PlaywrightWorkerOptions>} */ ({
    manifestVersion: [null, { scope: 'worker', option: true }],
    realCatalogue: [false, { option: true }],
    // Whether the phone follows the pushed state. Off, it polls, so a test
    // that checks the screen after a poll reads it as before; the tests of
    // the push switch it on.
    push: [false, { option: true }],
    servers: [async ({ manifestVersion }, use) => {
      const sim = await Sim.start();
      if (manifestVersion) await sim.control('POST', '/sim/manifest', { version: manifestVersion });
      const pickwire = await Pickwire.start(sim);
      const catalogue = await cdnCatalogue(sim);
      await use({ sim, pickwire, catalogue });
      await pickwire.stop();
      await sim.stop();
    }, { scope: 'worker', timeout: 60000 }],
    phone: async ({ page, context, servers, manifestVersion, realCatalogue, push }, use) => {
      // A test that stopped Pickwire and failed before starting it again leaves it to the next.
      if (servers.pickwire.child.exitCode !== null || servers.pickwire.child.signalCode !== null) {
        await servers.pickwire.resume();
      }
      await servers.sim.control('POST', '/sim/reset');
      if (manifestVersion) await servers.sim.control('POST', '/sim/manifest', { version: manifestVersion });
      await servers.pickwire.api('/api/auto', { enabled: false });
      await servers.pickwire.api('/api/champion/disarm', {});
      const phone = new Phone(page, servers);
      await keepOnMachine(context, {
        simWeb: servers.sim.web,
        catalogue: realCatalogue ? null : servers.catalogue,
        outside: phone.outside,
        cdnRequests: phone.cdnRequests,
      });
      if (!push) await page.route('**/api/stream', (route) => route.abort());
      await use(phone);
      base.expect(phone.outside, 'requests that would have left the machine').toEqual([]);
    },
  }));

/** The phone app in a page, with the addresses and helpers the tests share. */
class Phone {
  /** @param {import('@playwright/test').Page} page @param {Servers} servers */
  constructor(page, servers) {
    this.page = page;
    this.servers = servers;
    this.sim = servers.sim;
    this.pickwire = servers.pickwire;
    /** @type {string[]} */ this.outside = [];
    /** @type {string[]} */ this.cdnRequests = [];
    /** @type {string[]} API requests the page sent, as "METHOD /path". */
    this.apiRequests = [];
    /** @type {string[]} API answers the page received, as "METHOD /path STATUS". */
    this.apiAnswers = [];
    /** @type {Array<{path: string, body: unknown}>} */ this.sentBodies = [];
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (!url.pathname.startsWith('/api/')) return;
      this.apiRequests.push(request.method() + ' ' + url.pathname);
      if (request.method() === 'POST') this.sentBodies.push({ path: url.pathname, body: request.postDataJSON() });
    });
    page.on('response', (response) => {
      const url = new URL(response.url());
      const method = response.request().method();
      if (url.pathname.startsWith('/api/')) this.apiAnswers.push(`${method} ${url.pathname} ${response.status()}`);
    });
  }

  /** Opens the app; `hash` such as "#pin=123456". @param {string} [hash] @param {string} [host] */
  async open(hash = '', host = '127.0.0.1') {
    await this.page.goto(this.pickwire.url(host) + hash);
  }

  /** Opens the app through the connect link, so it signs in by itself. */
  async signIn() {
    await this.open('#pin=' + this.pickwire.pin);
    await base.expect(this.page.locator('#appScreen')).toBeVisible();
  }

  /**
   * Resolves once the page has had the chance of one more state: the next
   * answer of GET /api/state while it polls, or a poll period while the PC
   * pushes (a push comes only with a change).
   */
  nextState() {
    return Promise.race([
      this.page.waitForResponse((response) => new URL(response.url()).pathname === '/api/state'),
      this.page.waitForTimeout(1600),
    ]);
  }

  /** Waits until the header shows `label`. @param {string} label */
  async expectPhase(label) {
    await base.expect(this.page.locator('#phaseLabel')).toHaveText(label);
  }

  /** Opens a tab of the champion-select screen ("Champs", "Spells", "Runes", "Skins"). @param {string} name */
  async openTab(name) {
    await this.page.locator('#tabRow').getByRole('tab', { name, exact: true }).tap();
  }

  /**
   * The request bodies the page sent to an API path so far, decoded.
   * @param {string} path @returns {unknown[]}
   */
  sentTo(path) {
    return this.sentBodies.filter((sent) => sent.path === path).map((sent) => sent.body);
  }

  /** Empties the notice line, so that the next expectation of it waits for a new notice. */
  async clearToast() {
    await this.page.evaluate(() => {
      const toast = document.getElementById('toast');
      const message = document.getElementById('toastText');
      if (message) message.textContent = '';
      toast?.classList.remove('show', 'error');
    });
  }

  get toast() {
    return this.page.locator('#toast');
  }

  get lockButton() {
    return this.page.locator('#lockButton');
  }

  /** The grid tile of a champion, by its exact name. @param {string} name */
  tile(name) {
    return this.page.locator('#championGrid .tile').filter({
      has: this.page.locator('.tile-name', { hasText: new RegExp('^' + name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$') }),
    });
  }

  /** The catalogue entry of a champion, by name. @param {string} name */
  champion(name) {
    const found = this.servers.catalogue.champions.find((c) => c.name === name);
    if (!found) throw new Error('no champion ' + name);
    return found;
  }
}

module.exports = { test, expect: base.expect, Phone, CDN_ORIGIN };
