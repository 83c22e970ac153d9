#pragma once
// The program's run: start the loops, open the port, print the banner, open
// the connect page, then serve until the server fails or the program is
// asked to stop (SIGINT or SIGTERM; Ctrl+C in the Windows console).
#include "app/app.h"

// Returns the exit status once the server, the event stream and the loops
// have all stopped, so the App can go: 1 when the port could not be opened
// (after Enter), else 0.
int runPickwire(App& app);
