#pragma once
// The limits that keep a misbehaving client from hurting the others.
#include <chrono>
#include <cstddef>

#include "http/connection_rate.h"
#include "http/connection_table.h"

struct ServerLimits {
  // From the moment the server waits for a request (idle keep-alive
  // included) until its headers are complete.
  std::chrono::milliseconds headerTimeout{10'000};
  // The whole of a body, however slowly it comes, so a slow sender cannot
  // hold a thread for longer.
  std::chrono::milliseconds bodyTimeout{30'000};
  // Writing an answer (each piece of a streamed one); it only bounds threads
  // stuck on a peer that reads nothing. A full server closes such a
  // connection long before (ConnectionLimits::settled).
  std::chrono::milliseconds writeTimeout{60'000};
  std::size_t maxHeaderBytes = 64 * 1024;
  ConnectionLimits connections;
  ConnectionRateLimits newConnections;
};
