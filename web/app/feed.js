// @ts-check
// The state feed: polls the PC for its state and tells the screens. It is
// the one owner of the latest state's screen and champion-select summary.
'use strict';

const Feed = (() => {
  const POLL_MS = 1500;
  const { text, object } = Read;

  /** @type {number | undefined} */
  let timer;
  let polling = false;
  /** The game-flow phase on screen, "Offline" while League is closed; '' before the first state. */
  let screen = '';
  /** The champion-select summary of the latest state in champion select, kept while a state lacks one. */
  /** @type {Json | null} */
  let summary = null;
  /** @type {Listeners<Json>} */
  const stateArrived = Signal.create();
  /** @type {Listeners<void>} */
  const unreachable = Signal.create();

  /** @param {Json} state */
  function receive(state) {
    Catalogue.takeSpells(state.spells);
    screen = state.connected === true ? text(state.phase) : 'Offline';
    if (screen !== 'ChampSelect') summary = null;
    else summary = object(state.champSelect) ?? summary;
    stateArrived.tell(state);
  }

  async function poll() {
    if (polling) return;
    polling = true;
    try {
      await Api.withDeadline(async (signal) => {
        if (!Catalogue.hasChampions()) {
          try {
            Catalogue.take(await Api.request('/api/champions', undefined, signal));
          } catch (error) {
            if (Api.isPinFailure(error) || signal.aborted) throw error;
          }
        }
        receive(await Api.request('/api/state', undefined, signal));
      });
    } catch (error) {
      if (!Api.isPinFailure(error)) unreachable.tell();
    } finally {
      polling = false;
    }
  }

  /** Fetches the catalogue, then polls until stopped; a refused PIN ends it before it begins. */
  async function start() {
    try {
      Catalogue.take(await Api.withDeadline((signal) => Api.request('/api/champions', undefined, signal)));
    } catch (error) {
      if (Api.isPinFailure(error)) return;
    }
    poll();
    if (timer === undefined) timer = window.setInterval(poll, POLL_MS);
  }

  function stop() {
    window.clearInterval(timer);
    timer = undefined;
  }

  return {
    start,
    stop,
    /** Asks for the state now, as after a tap that changes it. */
    poll,
    screen: () => screen,
    summary: () => summary,
    onState: stateArrived.listen,
    onUnreachable: unreachable.listen,
  };
})();
