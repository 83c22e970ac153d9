// @ts-check
// The phone app's costs, against the real Pickwire and the simulator:
// the size of the document at "/", the time from navigation to the first
// contentful paint and to the first painted state on a CPU slowed four times (Chromium's throttling through the
// DevTools protocol), the bytes of each poll in champion select, and the time
// from a change on the client to the phone painting it, on the pushed state
// and with the push stream blocked (the phone polls).
const { chromium: playwright } = require('@playwright/test');
const { Sim, Pickwire, cdnCatalogue } = require('../tests/web/support/servers');
const { keepOnMachine } = require('../tests/web/support/routing');
const { chromium, phone } = require('../tests/web/support/browser');

const RUNS = Number(process.env.PKW_BENCH_RUNS || 9);
const POLLS = 8;
const REPAINTS = Number(process.env.PKW_BENCH_REPAINTS || 16);

/** @param {number[]} values @param {number} share */
function quantile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

/**
 * Milliseconds from navigation start until the first state is on screen
 * (the header left "Connecting" and a section shows), then one frame.
 * @param {import('@playwright/test').Browser} browser @param {Sim} sim @param {Pickwire} pickwire
 * @param {import('../tests/web/support/routing').Catalogue} catalogue
 */
async function firstPaint(browser, sim, pickwire, catalogue) {
  const context = await browser.newContext(phone(390, 844));
  await keepOnMachine(context, { simWeb: sim.web, catalogue, outside: [], cdnRequests: [] });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.addInitScript(() => {
    const done = new Promise((resolve) => {
      const check = () => {
        const label = document.getElementById('phaseLabel');
        const shown = ['closedCard', 'waitingCard', 'readySection', 'champSection']
          .some((id) => document.getElementById(id)?.hidden === false);
        if (label && label.textContent !== 'Connecting' && shown) {
          observer.disconnect();
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
        }
      };
      const observer = new MutationObserver(check);
      document.addEventListener('DOMContentLoaded', () => {
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      });
    });
    Object.assign(window, { firstPaint: done });
  });
  await page.goto(pickwire.url() + '#pin=' + pickwire.pin);
  const times = await page.evaluate(async () => {
    const painted = await /** @type {any} */ (window).firstPaint;
    const navigation = /** @type {PerformanceNavigationTiming} */ (performance.getEntriesByType('navigation')[0]);
    const ended = (/** @type {string} */ path) => performance.getEntriesByType('resource')
      .find((entry) => new URL(entry.name).pathname === path)?.responseEnd ?? 0;
    // 0 for the state when the pushed state came first (a poll still under way has no entry).
    const contentful = performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? 0;
    return { painted, contentful, ready: navigation.domContentLoadedEventEnd, champions: ended('/api/champions'),
      state: ended('/api/state') };
  });
  await context.close();
  return times;
}

/**
 * Bytes of each GET /api/state in champion select: body and whole response.
 * The push stream is blocked: the phone polls only without it.
 */
async function pollBytes(/** @type {import('@playwright/test').Browser} */ browser, /** @type {Sim} */ sim,
  /** @type {Pickwire} */ pickwire, /** @type {import('../tests/web/support/routing').Catalogue} */ catalogue) {
  const context = await browser.newContext(phone(390, 844));
  await keepOnMachine(context, { simWeb: sim.web, catalogue, outside: [], cdnRequests: [] });
  const page = await context.newPage();
  await page.route('**/api/stream', (route) => route.abort());
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  /** @type {Map<string, string>} */
  const stateRequests = new Map();
  /** @type {Array<{body: number, wire: number}>} */
  const sizes = [];
  cdp.on('Network.responseReceived', (event) => {
    if (new URL(event.response.url).pathname === '/api/state') stateRequests.set(event.requestId, '');
  });
  cdp.on('Network.loadingFinished', async (event) => {
    if (!stateRequests.has(event.requestId)) return;
    const { body } = await cdp.send('Network.getResponseBody', { requestId: event.requestId });
    sizes.push({ body: Buffer.byteLength(body), wire: event.encodedDataLength });
  });
  await page.goto(pickwire.url() + '#pin=' + pickwire.pin);
  await page.locator('#actionBar', { hasText: 'Your turn to ban.' }).waitFor();
  sizes.length = 0;
  while (sizes.length < POLLS) await page.waitForTimeout(200);
  await context.close();
  return sizes;
}

/**
 * Milliseconds from a phase change on the simulator to the phone painting it,
 * for `count` changes between the lobby and the queue, each made at a moment
 * unrelated to the phone's 1.5 s poll. With `blocked`, the push stream is
 * refused, so the phone polls as it does without it.
 * @param {import('@playwright/test').Browser} browser @param {Sim} sim @param {Pickwire} pickwire
 * @param {import('../tests/web/support/routing').Catalogue} catalogue @param {boolean} blocked @param {number} count
 */
async function repaints(browser, sim, pickwire, catalogue, blocked, count) {
  const context = await browser.newContext(phone(390, 844));
  await keepOnMachine(context, { simWeb: sim.web, catalogue, outside: [], cdnRequests: [] });
  const page = await context.newPage();
  if (blocked) await page.route('**/api/stream', (route) => route.abort());
  let streamed = 0;
  page.on('response', (response) => {
    if (new URL(response.url()).pathname === '/api/stream' && response.status() === 200) streamed++;
  });
  await sim.phase('Lobby');
  await page.goto(pickwire.url() + '#pin=' + pickwire.pin);
  await page.locator('#phaseLabel', { hasText: 'In lobby' }).waitFor();
  for (let waited = 0; !blocked && streamed === 0; waited += 50) {
    if (waited > 10000) throw new Error('the push stream did not open');
    await page.waitForTimeout(50);
  }
  /** @type {number[]} */
  const times = [];
  for (let change = 0; change < count; change++) {
    const [phase, label] = change % 2 === 0 ? ['Matchmaking', 'In queue'] : ['Lobby', 'In lobby'];
    await page.waitForTimeout((337 * change) % 1500);
    // Watches the label from before the change; resolves once the frame that shows it has been painted.
    await page.evaluate((expected) => {
      const label = /** @type {HTMLElement} */ (document.getElementById('phaseLabel'));
      Object.assign(window, {
        painted: new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (label.textContent !== expected) return;
            observer.disconnect();
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(Date.now())));
          });
          observer.observe(label, { subtree: true, childList: true, characterData: true });
        }),
      });
    }, label);
    const changed = Date.now();
    await sim.phase(phase);
    const painted = await page.evaluate(() => /** @type {any} */ (window).painted);
    times.push(painted - changed);
  }
  await context.close();
  if (blocked ? streamed !== 0 : streamed === 0) throw new Error(`the push stream answered ${streamed} times`);
  return times;
}

/**
 * One line for the table that `make bench` prints (see bench/figures.h).
 * @param {string} name @param {string} value @param {string} [target] @param {boolean} [met]
 */
function figure(name, value, target = '', met = undefined) {
  const verdict = met === undefined ? '' : met ? 'met' : 'NOT MET';
  console.log(`FIGURE|${name}|${value}|${target}|${verdict}`);
}

async function main() {
  const sim = await Sim.start();
  const pickwire = await Pickwire.start(sim);
  const catalogue = await cdnCatalogue(sim);
  const browser = await playwright.launch(chromium);
  try {
    const page = await (await fetch(pickwire.url())).arrayBuffer();
    console.log(`document at "/": ${page.byteLength} bytes`);
    figure('phone app document at "/"', `${page.byteLength} bytes`, '<= 80000 bytes', page.byteLength <= 80000);

    for (const [what, setup] of /** @type {const} */ ([['lobby', 'Lobby'], ['champion select', 'ChampSelect']])) {
      await sim.phase(setup);
      if (setup === 'ChampSelect') await sim.control('POST', '/sim/advance');
      await firstPaint(browser, sim, pickwire, catalogue); // warm-up
      const runs = [];
      for (let run = 0; run < RUNS; run++) runs.push(await firstPaint(browser, sim, pickwire, catalogue));
      const median = (/** @type {'painted' | 'contentful' | 'ready' | 'champions' | 'state'} */ key) =>
        quantile(runs.map((times) => times[key]), 0.5).toFixed(0);
      console.log(`first painted state, ${what}, CPU 4x slower: median ${median('painted')} ms, `
        + `p90 ${quantile(runs.map((times) => times.painted), 0.9).toFixed(0)} ms over ${RUNS} loads `
        + `(medians: first contentful paint ${median('contentful')} ms, document ready ${median('ready')} ms, `
        + `catalogue in ${median('champions')} ms, `
        + `first state poll answered in ${median('state')} ms; `
        + `${runs.filter((times) => times.state === 0).length} loads painted a pushed state before any poll answered)`);
      figure(`phone app first contentful paint, ${what}, CPU 4x slower, median`, `${median('contentful')} ms`);
      figure(`phone app first painted state, ${what}, CPU 4x slower, median`, `${median('painted')} ms`, '<= 600 ms',
        Number(median('painted')) <= 600);
    }

    const sizes = await pollBytes(browser, sim, pickwire, catalogue);
    const bodies = sizes.map((s) => s.body);
    const wire = sizes.map((s) => s.wire);
    console.log(`champion-select poll: body median ${quantile(bodies, 0.5)} bytes (max ${Math.max(...bodies)}), `
      + `on the wire median ${quantile(wire, 0.5)} bytes, over ${sizes.length} polls`);
    figure('champion-select poll on the wire, median', `${quantile(wire, 0.5)} bytes`);

    for (const blocked of [true, false]) {
      const times = await repaints(browser, sim, pickwire, catalogue, blocked, REPAINTS);
      const how = blocked ? 'polled (push stream blocked)' : 'pushed';
      const p50 = quantile(times, 0.5);
      console.log(`client change to phone repaint, ${how}: median ${p50} ms, `
        + `p90 ${quantile(times, 0.9)} ms, max ${Math.max(...times)} ms over ${times.length} changes`);
      if (blocked) figure(`client change to phone repaint, ${how}, median`, `${p50} ms`);
      else figure(`client change to phone repaint, ${how}, median`, `${p50} ms`, '<= 150 ms', p50 <= 150);
    }
  } finally {
    await browser.close();
    await pickwire.stop();
    await sim.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
