#include "host/app.h"

void startLoops(App&) {}
