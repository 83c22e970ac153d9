// @ts-check
// The phase on screen: the header's status dot and label, the section shown
// for each game-flow phase, and the ready check's accept button.
'use strict';

const Screens = (() => {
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
    setText(byId('waitingTitle'), phaseLabel(screen));
    setText(byId('waitingText'), waitingText(screen));

    if (screen === 'ReadyCheck') paintReadyCheck(object(state.readyCheck));
  }

  /** @param {string} screen */
  function waitingText(screen) {
    if (screen === 'InProgress') return 'You are in a game. Controls come back at the next champion select.';
    if (screen === 'Matchmaking') return 'Looking for a match. When one is found, the Accept button appears here.';
    return 'Queue up on your PC. When a match is found, the Accept button appears here.';
  }

  function paintUnreachable() {
    setClass(byId('statusDot'), 'on', false);
    setText(byId('phaseLabel'), 'Cannot reach your PC');
  }

  /** @param {Json | null} readyCheck */
  function paintReadyCheck(readyCheck) {
    const accepted = readyCheck?.response === 'Accepted';
    const button = /** @type {HTMLButtonElement} */ (byId('acceptButton'));
    setText(button, accepted ? 'ACCEPTED' : 'ACCEPT MATCH');
    setClass(button, 'accepted', accepted);
    button.disabled = accepted;
    setText(byId('acceptNote'), accepted ? 'Waiting for the other players' : 'Tap to accept');
    Countdown.hide();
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

  function wire() {
    byId('acceptButton').addEventListener('click', accept);
    Feed.onState(paint);
    Feed.onUnreachable(paintUnreachable);
  }

  return { wire };
})();
