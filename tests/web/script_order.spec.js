// @ts-check
// The phone app's scripts as the skeleton loads them: each defines at most
// one top-level name (its namespace object) and uses only the ones loaded
// before it, and the type check covers every one of them. No browser needed.
const fs = require('node:fs');
const path = require('node:path');
const { test, expect } = require('@playwright/test');

const appDir = path.join(__dirname, '..', '..', 'web', 'app');

function loadedScripts() {
  const html = fs.readFileSync(path.join(appDir, 'app.html'), 'utf8');
  return [...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((match) => match[1]);
}

/** The code without comments and string literals, whose words name nothing. @param {string} source */
function codeOnly(source) {
  return source
    .replace(/\/\*[\s\S]*?\*\//g, ' ')
    .replace(/\/\/.*$/gm, ' ')
    .replace(/'(?:[^'\\\n]|\\.)*'|"(?:[^"\\\n]|\\.)*"|`(?:[^`\\]|\\.)*`/g, "''");
}

/** @param {string} code */
function topLevelNames(code) {
  return [...code.matchAll(/^(?:const|let|var|class|function)\s+([A-Za-z_$][\w$]*)/gm)].map((match) => match[1]);
}

test('each script defines one namespace and uses only those loaded before it', () => {
  const scripts = loadedScripts().map((file) => ({ file, code: codeOnly(fs.readFileSync(path.join(appDir, file), 'utf8')) }));
  expect(scripts.length).toBeGreaterThan(1);
  /** @type {Map<string, number>} */
  const definedAt = new Map();
  scripts.forEach(({ file, code }, index) => {
    const names = topLevelNames(code);
    expect(names.length, file + ' defines ' + names.join(', ')).toBeLessThanOrEqual(1);
    for (const name of names) definedAt.set(name, index);
  });
  // A name used, not a property or an object key that happens to be spelt the same.
  /** @param {string} name */
  const use = (name) => new RegExp('(?<![.\\w$])' + name.replace(/\$/g, '\\$') + '(?![\\w$])(?!\\s*:)');
  const uses = scripts.flatMap(({ file, code }, index) => [...definedAt]
    .filter(([name, at]) => at !== index && use(name).test(code))
    .map(([name, at]) => ({ file, name, definedIn: scripts[at].file, before: at < index })));
  expect(uses.length).toBeGreaterThan(0);
  expect(uses.filter((found) => !found.before)).toEqual([]);
});

test('the type check covers every script the page loads', () => {
  const config = JSON.parse(fs.readFileSync(path.join(appDir, 'tsconfig.json'), 'utf8'));
  expect([...config.files].sort()).toEqual(loadedScripts().sort());
  for (const file of loadedScripts()) {
    expect(fs.readFileSync(path.join(appDir, file), 'utf8').startsWith('// @ts-check\n'), file).toBe(true);
  }
});
