#pragma once
// A loopback TCP port that was free a moment ago, for programs that must be
// given their port before they start.
unsigned short freeLoopbackPort();
