#pragma once
// The phone app's alerts endpoints: read and change the switches, make a new
// topic, send a test alert.
#include <nlohmann/json.hpp>

#include "alerts/ntfy.h"
#include "support/answer.h"

// GET "/api/notify": the alerts view.
Answer apiNotifyGet(const Ntfy& ntfy);

// POST "/api/notify": each of "match", "ban" and "pick" present in `fields`
// sets its switch, on only for the JSON boolean true. Saves even when nothing changes.
Answer apiNotifySet(const Ntfy& ntfy, const nlohmann::json& fields);

// POST "/api/notify/reset": a fresh topic; the switches stay.
Answer apiNotifyReset(const Ntfy& ntfy);

// POST "/api/notify/test": one alert sent and waited for; 400 when it fails, whatever the cause.
Answer apiNotifyTest(const Ntfy& ntfy);
