// @ts-check
// The simulated League client and the real Pickwire as child processes, for
// the browser tests, the screenshots and the benchmarks.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const repoRoot = path.resolve(__dirname, '..', '..', '..');
const buildDir = process.env.PKW_BUILD_DIR || path.join(repoRoot, 'build', 'linux');

/** Whether a listener could take `port` on every address now. @param {number} port @returns {Promise<boolean>} */
function bindable(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.unref();
    server.once('error', () => resolve(false));
    server.listen(port, () => server.close(() => resolve(true)));
  });
}

/** The lowest port the kernel hands out to outgoing connections. */
function firstEphemeralPort() {
  try {
    return Number(fs.readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]) || 32768;
  } catch {
    return 32768;
  }
}

/**
 * A port that nothing listens on right now, for a program that must be told
 * its port before it starts. It is picked below the kernel's range for
 * outgoing connections: a port from that range can become the local end of
 * some test's connection before the program binds it, or while a stopped
 * program is started again on the same port.
 * @returns {Promise<number>}
 */
async function freePort() {
  const below = firstEphemeralPort();
  const lowest = 10000;
  for (let attempt = 0; below - lowest >= 1000 && attempt < 200; attempt++) {
    const port = lowest + Math.floor(Math.random() * (below - lowest));
    if (await bindable(port)) return port;
  }
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

/**
 * Collects a child's standard output and resolves once `pattern` matches it.
 * @param {import('node:child_process').ChildProcess} child @param {RegExp} pattern @param {number} limitMs
 * @returns {Promise<RegExpMatchArray>}
 */
function waitForOutput(child, pattern, limitMs) {
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => finish(new Error(`no ${pattern} within ${limitMs} ms; printed: ${seen}`)), limitMs);
    /** @param {Buffer} chunk */
    const onData = (chunk) => {
      seen += chunk.toString();
      const match = seen.match(pattern);
      if (match) finish(null, match);
    };
    /** @param {number | null} code */
    const onExit = (code) => finish(new Error(`exited with ${code} before ${pattern}; printed: ${seen}`));
    /** @param {Error | null} error @param {RegExpMatchArray} [match] */
    function finish(error, match) {
      clearTimeout(timer);
      child.stdout?.off('data', onData);
      child.off('exit', onExit);
      if (error) reject(error);
      else resolve(/** @type {RegExpMatchArray} */ (match));
    }
    child.stdout?.on('data', onData);
    child.on('exit', onExit);
  });
}

/** Ends a child and waits for it. @param {import('node:child_process').ChildProcess} child */
function stopChild(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve(undefined);
    child.once('exit', () => resolve(undefined));
    child.kill('SIGCONT');
    child.kill('SIGTERM');
  });
}

class Sim {
  /**
   * @param {import('node:child_process').ChildProcess} child
   * @param {string} dir @param {string} lcu @param {string} web
   */
  constructor(child, dir, lcu, web) {
    this.child = child;
    this.dir = dir;
    this.lcu = lcu;
    this.web = web;
  }

  /** Starts pickwire-lcu-sim writing its lockfile into a fresh folder. @param {string[]} [args] */
  static async start(args = []) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pkw-league-'));
    const child = spawn(path.join(buildDir, 'pickwire-lcu-sim'), ['--dir', dir, ...args],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    const ready = await waitForOutput(child, /ready lcu=(\S+) web=(\S+)/, 15000);
    return new Sim(child, dir, ready[1], ready[2]);
  }

  /**
   * A control call on the web port; the decoded answer.
   * @param {string} method @param {string} route @param {unknown} [body] @returns {Promise<any>}
   */
  async control(method, route, body) {
    const response = await fetch(this.web + route, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.text();
    if (response.status !== 200) throw new Error(`${method} ${route}: ${response.status} ${answer}`);
    return answer ? JSON.parse(answer) : null;
  }

  /** @param {string} phase @param {Record<string, unknown>} [extra] */
  phase(phase, extra = {}) {
    return this.control('POST', '/sim/phase', { phase, ...extra });
  }

  /** As if the League client were closed: its calls cut off, its event stream dropped and refused. */
  async closeClient() {
    await this.control('POST', '/sim/override', { path: '/lol-gameflow/v1/gameflow-phase', close: true });
    await this.control('POST', '/sim/stream', { refuse: true });
    await this.control('POST', '/sim/stream/drop');
  }

  /** The League client back after closeClient. */
  async reopenClient() {
    await this.control('POST', '/sim/override/clear');
    await this.control('POST', '/sim/stream', { refuse: false });
  }

  async stop() {
    await stopChild(this.child);
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

class Pickwire {
  /**
   * @param {import('node:child_process').ChildProcess} child
   * @param {string} dataDir @param {number} port @param {string} pin @param {NodeJS.ProcessEnv} env
   */
  constructor(child, dataDir, port, pin, env) {
    this.child = child;
    this.dataDir = dataDir;
    this.port = port;
    this.pin = pin;
    this.env = env;
  }

  /**
   * Starts build/linux/pickwire against the simulator, with every outside
   * address it knows pointed at the simulator's web port. The champion
   * catalogue always asks the public CDN, so a proxy address that nothing
   * answers keeps that request on this machine: it fails, and Pickwire
   * falls back to the simulated client's champion list.
   * @param {Sim} sim @param {{pin?: string, port?: number}} [options]
   */
  static async start(sim, options = {}) {
    const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pkw-data-'));
    const pin = options.pin ?? '246810';
    fs.writeFileSync(path.join(dataDir, 'pin.txt'), pin);
    const port = options.port ?? await freePort();
    /** @type {NodeJS.ProcessEnv} */
    const env = {
      ...process.env,
      PKW_PORT: String(port),
      PKW_DATA: dataDir,
      PKW_NO_BROWSER: '1',
      LOL_PATH: sim.dir,
      PKW_DDRAGON: sim.web,
      PKW_VERSION_URL: sim.web + '/version.json',
      PKW_NTFY_URL: sim.web,
      https_proxy: 'http://127.0.0.1:9',
      HTTPS_PROXY: 'http://127.0.0.1:9',
      http_proxy: 'http://127.0.0.1:9',
      ALL_PROXY: 'http://127.0.0.1:9',
      no_proxy: '127.0.0.1,localhost',
      NO_PROXY: '127.0.0.1,localhost',
    };
    return new Pickwire(await Pickwire.spawn(env), dataDir, port, pin, env);
  }

  /** @param {NodeJS.ProcessEnv} env */
  static async spawn(env) {
    const child = spawn(path.join(buildDir, 'pickwire'), [], { env, stdio: ['ignore', 'pipe', 'inherit'] });
    await waitForOutput(child, /Your PIN: {2}[^\n]+\n/, 15000);
    return child;
  }

  /** Ends the program and leaves it ended, its data kept for `resume`. */
  async halt() {
    await stopChild(this.child);
  }

  /** Starts the program again after `halt`, on the same port and data, as a player restarting it would. */
  async resume() {
    this.child = await Pickwire.spawn(this.env);
  }

  /** The app's address on a loopback host of the caller's choice. @param {string} [host] */
  url(host = '127.0.0.1') {
    return `http://${host}:${this.port}/`;
  }

  /** An API call with the PIN, as the phone makes it. @param {string} route @param {unknown} [body] */
  async api(route, body) {
    const response = await fetch(this.url() + route.replace(/^\//, ''), {
      method: body === undefined ? 'GET' : 'POST',
      headers: { 'X-Pin': this.pin, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return response.json();
  }

  /** Freezes or thaws the process, so its requests hang without failing. @param {boolean} frozen */
  freeze(frozen) {
    this.child.kill(frozen ? 'SIGSTOP' : 'SIGCONT');
  }

  async stop() {
    await stopChild(this.child);
    fs.rmSync(this.dataDir, { recursive: true, force: true });
  }
}

/**
 * The champion catalogue that Pickwire answers when the CDN is reachable,
 * made from the simulator's copy of the CDN's documents the same way:
 * the newest version, each champion's numeric key, name and picture file,
 * sorted by lower-case name.
 * @param {Sim} sim @returns {Promise<{ver: string, champions: Array<{id: number, name: string, img: string}>}>}
 */
async function cdnCatalogue(sim) {
  const versions = await (await fetch(sim.web + '/api/versions.json')).json();
  const ver = String(versions[0]);
  const document = await (await fetch(`${sim.web}/cdn/${ver}/data/en_US/champion.json`)).json();
  /** @type {Array<{id: number, name: string, img: string}>} */
  const champions = Object.values(document.data).map((entry) => ({
    id: parseInt(entry.key, 10) || 0,
    name: String(entry.name),
    img: entry.id + '.png',
  }));
  const lower = (/** @type {string} */ name) => Buffer.from(name.toLowerCase());
  champions.sort((a, b) => Buffer.compare(lower(a.name), lower(b.name)));
  return { ver, champions };
}

/**
 * A version newer than the one the program under test was built as (the next
 * major), for the maker's manifest to offer.
 * @returns {string}
 */
function newerVersion() {
  const header = fs.readFileSync(path.join(buildDir, 'generated', 'support', 'version.h'), 'utf8');
  const built = header.match(/appVersion = "(\d+)\.\d+\.\d+"/);
  if (!built) throw new Error('no version in the build\'s version.h');
  return `${Number(built[1]) + 1}.0.0`;
}

module.exports = { Sim, Pickwire, cdnCatalogue, freePort, repoRoot, buildDir, newerVersion };
