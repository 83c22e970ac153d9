#pragma once
// The event stream's listener that keeps the live model: it takes the events
// of the resources the model keeps, seeds the model from the client over
// REST each time the stream opens, and tells the model when the stream
// closes or lost an event.
#include "client/event_stream.h"
#include "league/api.h"
#include "league/live_model.h"

namespace league {

// `rest` must answer the session with its timer already aged to its arrival
// (ClockedApi). Both must outlive the stream the listener is given to.
client::EventListener modelListener(LiveModel& model, Api& rest);

}  // namespace league
