// @ts-check
// The phone app's modules as the bundler reads them: main.js reaches every
// module, no module imports itself back through others, and every module is
// type-checked. No browser needed.
const fs = require('node:fs');
const path = require('node:path');
const { test, expect } = require('@playwright/test');

const appDir = path.join(__dirname, '..', '..', 'web', 'app');
const modules = fs.readdirSync(appDir).filter((file) => file.endsWith('.js')).sort();

/** The modules `file` imports, by file name. @param {string} file */
function importsOf(file) {
  const source = fs.readFileSync(path.join(appDir, file), 'utf8');
  return [...source.matchAll(/^import\s[^;]*?from\s+'\.\/([^']+)';/gm)].map((match) => match[1]);
}

/** @type {Map<string, string[]>} */
const graph = new Map(modules.map((file) => [file, importsOf(file)]));

/**
 * The first import cycle found, as the files along it, or null.
 * @param {Map<string, string[]>} edges
 */
function findCycle(edges) {
  /** @type {Map<string, 'open' | 'done'>} */
  const state = new Map();
  /** @type {string[]} */
  const trail = [];
  /** @param {string} file @returns {string[] | null} */
  const visit = (file) => {
    if (state.get(file) === 'done') return null;
    if (state.get(file) === 'open') return [...trail.slice(trail.indexOf(file)), file];
    state.set(file, 'open');
    trail.push(file);
    for (const next of edges.get(file) ?? []) {
      const cycle = visit(next);
      if (cycle) return cycle;
    }
    trail.pop();
    state.set(file, 'done');
    return null;
  };
  for (const file of edges.keys()) {
    const cycle = visit(file);
    if (cycle) return cycle;
  }
  return null;
}

test.describe('the module graph', () => {
  test('has no import cycle', () => {
    expect(findCycle(graph)).toBeNull();
  });

  test('finds a cycle when there is one', () => {
    const edges = new Map([['a.js', ['b.js']], ['b.js', ['c.js']], ['c.js', ['a.js']], ['d.js', ['a.js']]]);
    expect(findCycle(edges)).toEqual(['a.js', 'b.js', 'c.js', 'a.js']);
    expect(findCycle(new Map([['a.js', ['b.js']], ['b.js', []], ['c.js', ['a.js', 'b.js']]]))).toBeNull();
  });

  test('imports only modules that exist, and main.js reaches every one', () => {
    for (const [file, imports] of graph) {
      for (const imported of imports) expect(modules, file + ' imports ' + imported).toContain(imported);
    }
    const reached = new Set(['main.js']);
    for (const file of reached) for (const next of graph.get(file) ?? []) reached.add(next);
    expect([...reached].sort()).toEqual(modules);
  });

  test('every module is type-checked', () => {
    const config = JSON.parse(fs.readFileSync(path.join(appDir, 'tsconfig.json'), 'utf8'));
    expect(config.include).toEqual(['*.js']);
    for (const file of modules) {
      expect(fs.readFileSync(path.join(appDir, file), 'utf8').startsWith('// @ts-check\n'), file).toBe(true);
    }
  });
});
