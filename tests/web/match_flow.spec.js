// @ts-check
// The frame around the phases: League closed, waiting, the ready check,
// auto-accept, the countdown, and polls that fail or hang.
const { test, expect } = require('./support/fixtures');

// With the fades and the sliding countdown bar players see by default.
test.use({ reducedMotion: 'no-preference' });

const QUEUE_TEXT = 'Queue up on your PC. When a match is found, the Accept button appears here.';
const GAME_TEXT = 'You are in a game. Controls come back at the next champion select.';
const PHASE = '/lol-gameflow/v1/gameflow-phase';

test('each phase shows its label and its one section', async ({ phone, page }) => {
  await phone.signIn();
  const rows = [
    { phase: 'None', label: 'Idle', title: 'Idle', text: QUEUE_TEXT },
    { phase: 'Lobby', label: 'In lobby', title: 'In lobby', text: QUEUE_TEXT },
    // Queued, the player has nothing left to do on the PC but wait.
    { phase: 'Matchmaking', label: 'In queue', title: 'Looking for a match',
      text: 'When one is found, the Accept button appears here.',
      queue: /^Searching for 0:0\d · estimated 2:00$/ },
    { phase: 'InProgress', label: 'In game', title: 'In game', text: GAME_TEXT },
    { phase: 'EndOfGame', label: 'Post game', title: 'Post game', text: QUEUE_TEXT },
    // A phase the app has no label for shows as the client names it.
    { override: { path: PHASE, body: 'CheckedIntoTournament' }, label: 'CheckedIntoTournament',
      title: 'CheckedIntoTournament', text: QUEUE_TEXT },
    // The client closed: Pickwire cannot reach it.
    { label: 'League not open', closed: true },
  ];
  for (const row of rows) {
    await test.step(row.label, async () => {
      await phone.sim.control('POST', '/sim/override/clear');
      if (row.closed) await phone.sim.closeClient();
      else if (row.override) await phone.sim.control('POST', '/sim/override', row.override);
      else await phone.sim.phase(/** @type {string} */ (row.phase));
      await phone.expectPhase(row.label);
      await expect(page.locator('#statusDot')).toHaveClass(row.closed ? 'status-dot' : 'status-dot on');
      await expect(page.locator('#closedCard')).toBeVisible({ visible: !!row.closed });
      await expect(page.locator('#waitingCard')).toBeVisible({ visible: !row.closed });
      await expect(page.locator('#readySection')).toBeHidden();
      await expect(page.locator('#champSection')).toBeHidden();
      if (row.closed) {
        await expect(page.locator('#closedCard')).toContainText('League is not open');
      } else {
        await expect(page.locator('#waitingTitle')).toHaveText(/** @type {string} */ (row.title));
        await expect(page.locator('#waitingText')).toHaveText(/** @type {string} */ (row.text));
      }
      // Only the queue has a time in queue; the lobby and the rest show none.
      if (row.queue) {
        await expect(page.locator('#queueTimer')).toHaveText(row.queue);
        // Said once on the screen, by the header.
        expect((await page.locator('#appScreen').innerText()).match(/In queue/g)).toHaveLength(1);
      } else {
        await expect(page.locator('#queueTimer')).toBeHidden();
      }
    });
  }
});

test('the time in queue counts up between states and shows what the client estimates', async ({ phone, page }) => {
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 60000);
  await phone.sim.control('POST', '/sim/override', {
    path: '/lol-matchmaking/v1/search',
    body: { searchState: 'Searching', timeInQueue: 65.0, estimatedQueueTime: 0 },
  });
  await phone.sim.phase('Matchmaking');
  // The page's clock stands still, so it reads the state once: Pickwire must have found the client by then.
  await expect.poll(async () => (await phone.pickwire.api('/api/state')).queue?.seconds, { timeout: 20000 }).toBe(65);
  await phone.signIn();
  const line = page.locator('#queueTimer');
  await expect(line).toHaveText(/^Searching for 1:\d\d$/);
  // The PC counts the client's 65 s on from its read until the phone's, on its own clock.
  const [minutes, seconds] = ((await line.textContent()) ?? '').replace('Searching for ', '').split(':').map(Number);
  const shown = minutes * 60 + seconds;
  expect(shown).toBeGreaterThanOrEqual(65);
  expect(shown).toBeLessThan(65 + 30);
  // No state arrives from here on; the time still counts up on the phone's clock.
  await page.route('**/api/{state,stream}', (route) => route.abort());
  await page.clock.runFor(2000);
  const later = shown + 2;
  await expect(line).toHaveText(`Searching for ${Math.floor(later / 60)}:${String(later % 60).padStart(2, '0')}`);
});

// How a ready check ends decides whether the player missed a match.
const CHECK_ENDINGS = [
  // The real client takes a player who lets the check run out back to the lobby.
  { name: 'left unanswered, back in the lobby', answer: '', after: 'Lobby', missed: true },
  // A client that keeps searching after a missed check: the line shows in the queue.
  { name: 'left unanswered, still in queue', answer: '', after: 'Matchmaking', missed: true },
  { name: 'accepted, then another player declined', answer: '/api/accept', after: 'Matchmaking', missed: false },
  // A decline takes the client to the lobby at once, before a state shows the answer.
  { name: 'declined on the phone', answer: 'decline', after: 'Lobby', missed: false },
];

test.describe('a missed match', () => {
  // 21:31 on the phone's own clock, which runs in Paris.
  test.use({ timezoneId: 'Europe/Paris' });

  for (const row of CHECK_ENDINGS) {
    test(`a ready check ${row.name}: ${row.missed ? 'a line says so until the next check or queue' : 'no line'}`,
      async ({ phone, page }) => {
        await page.clock.setFixedTime(new Date('2024-05-01T19:31:40Z'));
        await phone.sim.phase('ReadyCheck');
        await phone.signIn();
        await expect(page.locator('#acceptButton')).toBeVisible();
        if (row.answer === 'decline') {
          await page.locator('#declineButton').tap();
          await page.locator('#declineButton').tap();
          await expect(phone.toast).toHaveText('Declined. You left the queue.');
        } else if (row.answer) {
          await phone.pickwire.api(row.answer, {});
          await expect(page.locator('#acceptNote')).not.toHaveText('Tap to accept');
        }
        await phone.sim.phase(row.after);
        await phone.expectPhase(row.after === 'Lobby' ? 'In lobby' : 'In queue');
        const line = page.locator('#missedLine');
        if (!row.missed) {
          await phone.nextState();
          await expect(line).toBeHidden();
          return;
        }
        await expect(line).toHaveText('You missed a match at 21:31');
        await expect(line).toBeVisible();
        await phone.nextState();
        await expect(line).toBeVisible();
        if (row.after === 'Lobby') {
          // The player queues again: the line has said its piece.
          await phone.sim.phase('Matchmaking');
          await phone.expectPhase('In queue');
        } else {
          // The next check ends it, whatever becomes of that one.
          await phone.sim.phase('ReadyCheck');
          await phone.pickwire.api('/api/accept', {});
          await expect(page.locator('#acceptNote')).not.toHaveText('Tap to accept');
          await phone.sim.phase('Matchmaking');
          await phone.expectPhase('In queue');
        }
        await expect(line).toBeHidden();
      });
  }
});

test('accepting a match shows it accepted and cannot be tapped again', async ({ phone, page }) => {
  await phone.sim.phase('ReadyCheck');
  await phone.signIn();
  const accept = page.locator('#acceptButton');
  await expect(accept).toHaveText('ACCEPT MATCH');
  await expect(page.locator('#acceptNote')).toHaveText('Tap to accept');
  await expect(page.locator('#waitingCard')).toBeHidden();
  await accept.tap();
  await expect(phone.toast).toHaveText('Accepted');
  await expect(accept).toHaveText('ACCEPTED');
  await expect(accept).toBeDisabled();
  await expect(accept).toHaveClass(/accepted/);
  await expect(page.locator('#acceptNote')).toHaveText('Waiting for the other players');
  const writes = await phone.sim.control('GET', '/sim/log');
  expect(writes.map((/** @type {{method: string, path: string}} */ w) => w.method + ' ' + w.path))
    .toEqual(['POST /lol-matchmaking/v1/ready-check/accept']);
});

test('an accept the client refuses shows its message', async ({ phone, page }) => {
  await phone.sim.phase('ReadyCheck');
  await phone.sim.control('POST', '/sim/override',
    { method: 'POST', path: '/lol-matchmaking/v1/ready-check/accept', status: 404, body: { message: 'no' } });
  await phone.signIn();
  await page.locator('#acceptButton').tap();
  await expect(phone.toast).toHaveText('There is no match waiting to be accepted.');
  await expect(phone.toast).toHaveClass(/error/);
});

test('auto-accept switched on accepts the next match by itself', async ({ phone, page }) => {
  await phone.sim.phase('Matchmaking');
  await phone.signIn();
  const autoSwitch = page.getByRole('switch', { name: /Auto-accept matches/ });
  await expect(autoSwitch).not.toBeChecked();
  await page.locator('.auto-row').tap();
  await expect(autoSwitch).toBeChecked();
  await expect.poll(async () => (await phone.pickwire.api('/api/state')).autoAccept).toBe(true);

  await phone.sim.phase('ReadyCheck');
  await expect(page.locator('#acceptButton')).toHaveText('ACCEPTED');
  await expect(autoSwitch).toBeChecked();
});

test('auto-accept with the PC unreachable flips back with an error notice', async ({ phone, page }) => {
  await phone.signIn();
  await phone.expectPhase('Idle');
  await page.route('**/api/auto', (route) => route.abort('connectionrefused'));
  const autoSwitch = page.getByRole('switch', { name: /Auto-accept matches/ });
  await page.locator('.auto-row').tap();
  await expect(phone.toast).toHaveClass(/error/);
  await expect(phone.toast).not.toHaveText('');
  await expect(autoSwitch).not.toBeChecked();
  expect((await phone.pickwire.api('/api/state')).autoAccept).toBe(false);
});

test('the countdown shows minutes, turns red at 10 s and stops at 0s', async ({ phone, page }) => {
  // The page's clock stands still unless the test moves it. Without the
  // event stream Pickwire reads the session's time left over REST, exactly as
  // the test sets it, instead of counting it down from the event.
  await page.clock.install();
  await phone.sim.control('POST', '/sim/stream', { refuse: true });
  await phone.sim.control('POST', '/sim/stream/drop');
  await page.clock.pauseAt(Date.now() + 60000);
  await phone.sim.phase('ChampSelect');
  const session = await phone.sim.control('GET', '/sim/session');
  // Without its stamp the snapshot reads as made at the moment Pickwire reads
  // it, so the time left is exactly as set, whenever that read comes.
  session.timer = { ...session.timer, phase: 'BAN_PICK', adjustedTimeLeftInPhase: 75000, totalTimeInPhase: 90000,
    internalNowInEpochMs: undefined };
  await phone.sim.control('POST', '/sim/session', session);
  await phone.signIn();
  await phone.expectPhase('Champion select');
  const pill = page.locator('#countdown');
  const bar = page.locator('#progressBar');
  await page.clock.runFor(250);
  await expect(pill).toHaveText('1:15');
  // From here on the states carry no time left; only the clock moves the countdown.
  await page.route('**/api/state', async (route) => {
    const response = await route.fetch();
    const state = await response.json();
    if (state.champSelect) state.champSelect.timer = { msLeft: 0, totalMs: 0 };
    await route.fulfill({ response, json: state });
  });
  /**
   * Moves the clock a poll at a time, each poll answered, as a phone in
   * touch with its PC lives it. @param {number} ms
   */
  const runWithStates = async (ms) => {
    for (; ms >= 1500; ms -= 1500) {
      const answered = page.waitForResponse('**/api/state');
      await page.clock.runFor(1500);
      await answered;
    }
    await page.clock.runFor(ms);
  };

  await page.clock.runFor(750);
  await expect(pill).toHaveText('1:14');
  await expect(bar).toHaveAttribute('style', 'width: 82.22%;');
  await runWithStates(63000);
  await expect(pill).toHaveText('11s');
  await expect(pill).not.toHaveClass(/warn/);
  await expect(bar).not.toHaveClass(/warn/);
  await page.clock.runFor(1000);
  await expect(pill).toHaveText('10s');
  await expect(pill).toHaveClass(/warn/);
  await expect(bar).toHaveClass(/warn/);
  await expect(pill).toHaveCSS('animation-name', 'pulse');
  await expect(pill).toHaveCSS('background-color', 'rgb(192, 57, 43)');

  await runWithStates(20000);
  await expect(pill).toHaveText('0s');
  await expect(bar).toHaveAttribute('style', 'width: 0%;');
});

test('outside champion select the countdown is empty and hidden', async ({ phone, page }) => {
  await phone.sim.phase('ChampSelect');
  await phone.signIn();
  await expect(page.locator('#countdown')).toHaveText(/^\d+s$/);
  await phone.sim.phase('InProgress');
  await phone.expectPhase('In game');
  await expect(page.locator('#countdown')).toHaveText('');
  await expect(page.locator('#countdown')).toBeHidden();
  await expect(page.locator('#lockButton')).toBeHidden();
});

test('a poll with no answer: the PC is called unreachable after 4 s of silence, the poll given up after 10 s, polling goes on',
  async ({ phone, page }) => {
  await page.clock.install();
  // Without the push stream, the phone polls.
  await page.route('**/api/stream', (route) => route.abort());
  await phone.sim.phase('Lobby');
  await phone.signIn();
  await phone.expectPhase('In lobby');
  try {
    phone.pickwire.freeze(true);
    const hung = page.waitForRequest('**/api/state');
    await page.clock.runFor(1500);
    await hung;
    await expect(page.locator('#phaseLabel')).toHaveText('In lobby');
    await page.clock.runFor(3000);
    await phone.expectPhase('Cannot reach your PC');
    await expect(page.locator('#statusDot')).not.toHaveClass(/on/);
    await expect(page.locator('#offlineBand')).toBeVisible();
    // The lobby card keeps its last content.
    await expect(page.locator('#waitingTitle')).toHaveText('In lobby');
    // The hung poll holds the next ones back until its deadline.
    let sent = false;
    page.on('request', (request) => { if (request.url().endsWith('/api/state')) sent = true; });
    await page.clock.runFor(5000);
    expect(sent).toBe(false);
    const next = page.waitForRequest('**/api/state');
    await page.clock.runFor(3000);
    await next;
  } finally {
    phone.pickwire.freeze(false);
  }
  await phone.sim.phase('Matchmaking');
  await phone.expectPhase('In queue');
});

test.describe('the pushed state', () => {
  test.use({ push: true });

  test('the screen follows the client without polling', async ({ phone, page }) => {
    await phone.sim.phase('Lobby');
    await phone.signIn();
    await phone.expectPhase('In lobby');
    /** @type {string[]} */
    const polls = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/api/state') polls.push(request.url());
    });
    await phone.sim.phase('Matchmaking');
    await phone.expectPhase('In queue');
    await phone.sim.phase('ReadyCheck');
    await expect(page.locator('#acceptButton')).toHaveText('ACCEPT MATCH');
    expect(polls).toEqual([]);
  });

  test('without the push stream the phone polls and still follows', async ({ phone, page }) => {
    await page.route('**/api/stream', (route) => route.abort());
    await phone.sim.phase('Lobby');
    await phone.signIn();
    await phone.expectPhase('In lobby');
    const poll = page.waitForRequest('**/api/state');
    await phone.sim.phase('Matchmaking');
    await poll;
    await phone.expectPhase('In queue');
  });
});
