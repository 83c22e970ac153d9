// @ts-check
// The phase on screen: the header's status dot and label, the section shown
// for each game-flow phase, the time in queue and the ready check's accept button.
import { Api } from './api.js';
import { Countdown } from './countdown.js';
import { Dom } from './dom.js';
import { Feed } from './feed.js';
import { Notice } from './notice.js';
import { Read } from './read.js';
/** @typedef {import('./read.js').Json} Json */

export const Screens = (() => {
  const { text, object } = Read;
  const { byId, setText, show, setClass } = Dom;

  /** @type {Record<string, string>} */
  const PHASE_LABELS = {
    None: 'Idle',
    Lobby: 'In lobby',
    Matchmaking: 'In queue',
    ReadyCheck: 'Match found',
    ChampSelect: 'Champion select',
    GameStart: 'Game starting',
    InProgress: 'In game',
    WaitingForStats: 'Post game',
    PreEndOfGame: 'Post game',
    EndOfGame: 'Post game',
    Reconnect: 'Reconnect',
    Offline: 'Offline',
  };

  /** @param {string} phase */
  function phaseLabel(phase) {
    return Object.hasOwn(PHASE_LABELS, phase) ? PHASE_LABELS[phase] : phase;
  }

  /** @param {Json} state */
  function paint(state) {
    const connected = state.connected === true;
    setClass(byId('statusDot'), 'on', connected);
    setText(byId('phaseLabel'), connected ? phaseLabel(text(state.phase)) : 'League not open');

    const screen = Feed.screen();
    const sections = {
      closedCard: screen === 'Offline',
      readySection: screen === 'ReadyCheck',
      champSection: screen === 'ChampSelect',
    };
    show(byId('closedCard'), sections.closedCard);
    show(byId('readySection'), sections.readySection);
    show(byId('champSection'), sections.champSection);
    show(byId('waitingCard'), !sections.closedCard && !sections.readySection && !sections.champSection);
    // The header already says "In queue": the card says what is going on.
    setText(byId('waitingTitle'), screen === 'Matchmaking' ? 'Looking for a match' : phaseLabel(screen));
    setText(byId('waitingText'), waitingText(screen));

    followMissedCheck(screen, object(state.readyCheck));
    if (screen === 'ReadyCheck') paintReadyCheck(object(state.readyCheck));
    else readySince = null;
    paintQueue(screen === 'Matchmaking' ? object(state.queue) : null);
  }

  /** @param {string} screen */
  function waitingText(screen) {
    if (screen === 'InProgress') return 'You are in a game. Controls come back at the next champion select.';
    if (screen === 'Matchmaking') return 'When one is found, the Accept button appears here.';
    return 'Queue up on your PC. When a match is found, the Accept button appears here.';
  }

  // ---- A missed match ----

  /** Whether the player answered the ready check on screen; null while none is. @type {boolean | null} */
  let checkAnswered = null;
  /**
   * Whether this phone answered the check on screen: a decline takes the
   * client out of the check at once, before any state could show the answer.
   */
  let answeredHere = false;
  /** The screen of the previous state. */
  let screenBefore = '';

  /** The phone's own time of day, as "21:31". */
  function timeOfDay() {
    const now = new Date();
    return String(now.getHours()).padStart(2, '0') + ':' + String(now.getMinutes()).padStart(2, '0');
  }

  /**
   * A ready check that ended with no answer from the player and no match
   * leaves a line, shown in the lobby and the queue, until the next check
   * or the next queue the player starts.
   * @param {string} screen @param {Json | null} readyCheck
   */
  function followMissedCheck(screen, readyCheck) {
    const line = byId('missedLine');
    let missed = !line.hidden;
    if (screen === 'ReadyCheck') {
      const response = text(readyCheck?.response);
      // Another player's decline ends the check too: no one missed anything.
      const fellThrough = text(readyCheck?.state) === 'PartyNotReady' || text(readyCheck?.state) === 'StrangerNotReady';
      // Once answered, the check stays answered: a state caught between the
      // client's events of the check's end may show the phase still in the
      // check but the check already reset, with no answer.
      checkAnswered = checkAnswered === true || response === 'Accepted' || response === 'Declined' || fellThrough;
      missed = false;
    } else {
      const wentBack = screen === 'Lobby' || screen === 'Matchmaking' || screen === 'None';
      if (checkAnswered === false && !answeredHere && wentBack) {
        missed = true;
        setText(line, 'You missed a match at ' + timeOfDay());
      } else if (screen === 'ChampSelect' || (screen === 'Matchmaking' && screenBefore !== 'Matchmaking' && screenBefore !== 'ReadyCheck')) {
        missed = false;
      }
      checkAnswered = null;
      answeredHere = false;
    }
    show(line, missed);
    screenBefore = screen;
  }

  // ---- Time in queue ----

  /** Seconds in queue as last read, and when; the estimate as read. @type {{seconds: number, at: number, estimate: number | null} | null} */
  let queueSince = null;

  /** @param {Json | null} queue */
  function paintQueue(queue) {
    const seconds = queue?.seconds;
    const estimate = queue?.estimate;
    queueSince = typeof seconds === 'number' && Number.isFinite(seconds)
      ? { ...Countdown.countUpFrom(queueSince, seconds), estimate: typeof estimate === 'number' && Number.isFinite(estimate) ? estimate : null }
      : null;
    paintQueueTimer();
  }

  // Counted up here between states, as the PC's own queue timer does.
  function paintQueueTimer() {
    const line = byId('queueTimer');
    show(line, queueSince !== null);
    if (!queueSince) {
      setText(line, '');
      return;
    }
    const seconds = Math.floor(queueSince.seconds + (performance.now() - queueSince.at) / 1000);
    const estimate = queueSince.estimate === null ? '' : ' · estimated ' + Countdown.clock(queueSince.estimate);
    setText(line, 'Searching for ' + Countdown.clock(seconds) + estimate);
  }

  function paintUnreachable() {
    setClass(byId('statusDot'), 'on', false);
    setText(byId('phaseLabel'), 'Cannot reach your PC');
  }

  // ---- Ready check ----

  /** The check's own clock: seconds since it opened as last read, and when. @type {{seconds: number, at: number} | null} */
  let readySince = null;
  /** A first tap on Decline only asks; the second, within a few seconds, declines. */
  let declineAskedUntil = 0;

  /** @param {Json | null} readyCheck */
  function paintReadyCheck(readyCheck) {
    const response = text(readyCheck?.response);
    const accepted = response === 'Accepted';
    const checkState = text(readyCheck?.state);
    const button = /** @type {HTMLButtonElement} */ (byId('acceptButton'));
    setText(button, accepted ? 'ACCEPTED' : 'ACCEPT MATCH');
    setClass(button, 'accepted', accepted);
    button.disabled = accepted || response === 'Declined';
    setText(byId('acceptNote'), readyNote(response, checkState));
    // Once the player answered, the PC takes no other answer.
    show(byId('declineButton'), response === '' || response === 'None');
    // The client's timer counts up from the moment the match was found.
    const timer = readyCheck?.timer;
    readySince = typeof timer === 'number' && Number.isFinite(timer) ? Countdown.countUpFrom(readySince, timer) : null;
    paintReadyTimer();
    Countdown.hide();
  }

  /** @param {string} response @param {string} checkState */
  function readyNote(response, checkState) {
    if (response === 'Declined') return 'You declined this match';
    if (checkState === 'EveryoneReady') return 'Everyone accepted';
    if (checkState === 'PartyNotReady' || checkState === 'StrangerNotReady') return 'A player declined. Back to the queue';
    return response === 'Accepted' ? 'Waiting for the other players' : 'Tap to accept';
  }

  function paintReadyTimer() {
    const line = byId('readyTimer');
    if (!readySince) {
      setText(line, '');
      return;
    }
    const seconds = Math.floor(readySince.seconds + (performance.now() - readySince.at) / 1000);
    setText(line, 'Found ' + seconds + 's ago');
  }

  async function accept() {
    try {
      await Api.request('/api/accept', {});
      Notice.show('Accepted');
    } catch (error) {
      Notice.failure(error);
    }
    Feed.poll();
  }

  async function decline() {
    const button = byId('declineButton');
    if (performance.now() > declineAskedUntil) {
      declineAskedUntil = performance.now() + 4000;
      setText(button, 'Tap again to decline');
      window.setTimeout(() => {
        if (performance.now() > declineAskedUntil) setText(button, 'Decline');
      }, 4100);
      return;
    }
    declineAskedUntil = 0;
    setText(button, 'Decline');
    answeredHere = true;
    try {
      await Api.request('/api/decline', {});
      Notice.show('Declined. You left the queue.');
    } catch (error) {
      Notice.failure(error);
    }
    Feed.poll();
  }

  function wire() {
    byId('acceptButton').addEventListener('click', accept);
    byId('declineButton').addEventListener('click', decline);
    window.setInterval(() => {
      if (!byId('readySection').hidden) paintReadyTimer();
      if (queueSince) paintQueueTimer();
    }, 250);
    Feed.onState(paint);
    Feed.onUnreachable(paintUnreachable);
  }

  return { wire };
})();
