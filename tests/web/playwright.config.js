// @ts-check
// Browser tests of the phone app: Debian's Chromium as a phone with touch, at
// two phone widths, one test at a time within a run.
const path = require('node:path');
const { defineConfig } = require('@playwright/test');
const { buildDir } = require('./support/servers');
const { chromium, phone } = require('./support/browser');

module.exports = defineConfig({
  testDir: __dirname,
  testMatch: '*.spec.js',
  // A folder per run, since ctest runs several at once.
  outputDir: path.join(buildDir, 'web-test-results', process.env.PKW_WEB_RUN || 'all'),
  workers: 1,
  fullyParallel: false,
  retries: 0,
  timeout: 90000,
  expect: { timeout: 8000 },
  reporter: [['list']],
  // The screens are judged as they settle, as players who ask for less motion
  // see them: a toast fading in is half transparent, which the contrast check
  // would judge, and the sliding countdown bar keeps the page drawing sixty
  // frames a second (an eighth of the browser tests' CPU, measured). The
  // match flow keeps the motion players see by default.
  // A failed test keeps its trace (actions, the page at each step, console and
  // network), and the list reporter names its file under the failure.
  use: {
    browserName: 'chromium',
    launchOptions: chromium,
    trace: { mode: 'retain-on-failure', screenshots: false, snapshots: true, sources: false },
    screenshot: 'only-on-failure',
    reducedMotion: 'reduce',
  },
  // Every spec on the common phone width; the screens' layout and the
  // champion grid also on the narrowest width the app is made for.
  projects: [
    { name: 'phone-390', use: phone(390, 844) },
    { name: 'phone-360', use: phone(360, 800), testMatch: ['layout.spec.js', 'champselect.spec.js'] },
  ],
});
