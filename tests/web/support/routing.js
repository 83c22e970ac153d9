// @ts-check
// Keeps a phone page on this machine: the static-data CDN's pictures come
// from the simulator's web port, and any other outside request is refused
// and noted.
const CDN_ORIGIN = 'https://ddragon.leagueoflegends.com';

/** @param {string} url */
function isLocal(url) {
  return /^https?:\/\/(127\.\d+\.\d+\.\d+|localhost|\[::1\])(:\d+)?\//.test(url) || /^(data|blob|about):/.test(url);
}

/**
 * @typedef {{ver: string, champions: Array<{id: number, name: string, img: string}>}} Catalogue
 * @param {import('@playwright/test').BrowserContext} context
 * @param {{simWeb: string, catalogue: Catalogue | null, outside: string[], cdnRequests: string[]}} options
 *   `catalogue`: given, GET /api/champions answers with its version and list
 *   (Pickwire reads those from the public CDN, which nothing here may reach);
 *   null, Pickwire's own answer passes unchanged.
 */
async function keepOnMachine(context, options) {
  await context.route((url) => !isLocal(url.href), async (route) => {
    options.outside.push(route.request().url());
    await route.abort('blockedbyclient');
  });
  await context.route((url) => url.origin === CDN_ORIGIN, async (route) => {
    const url = new URL(route.request().url());
    options.cdnRequests.push(url.pathname);
    try {
      const response = await route.fetch({ url: options.simWeb + url.pathname });
      await route.fulfill({ response });
    } catch {
      // A picture still loading when its page closes; the page sees it fail.
      await route.abort('failed').catch(() => {});
    }
  });
  const catalogue = options.catalogue;
  if (catalogue) {
    await context.route((url) => isLocal(url.href) && url.pathname === '/api/champions', async (route) => {
      const response = await route.fetch();
      if (response.status() !== 200) return route.fulfill({ response });
      await route.fulfill({ response, json: { ...(await response.json()), ...catalogue } });
    });
  }
}

module.exports = { keepOnMachine, CDN_ORIGIN };
