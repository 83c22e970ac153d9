#pragma once
// The League client as the features call it: one request at a time, any
// status an answer. Features reach the client through this layer only.
#include "client/lcu.h"

namespace league {
using Api = client::LeagueApi;
using Reply = client::LcuReply;
}  // namespace league
