#pragma once
// The program's run: start the loops, open the port, print the banner, open
// the connect page, then serve until the server fails.
#include "app/app.h"

// Never returns: the process ends when serving ends (or the port cannot be
// opened), without waiting for the loops, which run for its whole life.
[[noreturn]] void runPickwire(App& app);
