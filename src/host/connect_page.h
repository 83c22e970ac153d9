#pragma once
// The connect page that opens in the PC's browser at start: the QR code of
// the phone link, the address and PIN for typing, and the alert topic.
#include <string>
#include <string_view>

// "http://<address>:<port>/#pin=<pin>": the PIN rides in the fragment, so the
// phone's browser never sends it in a request; the phone app reads it there.
std::string phoneLink(std::string_view lanAddress, std::string_view port, std::string_view pin);

// The whole page, built afresh for each request. A link too long for a QR
// code leaves the page without one.
std::string connectPage(std::string_view lanAddress, std::string_view port, std::string_view pin,
                        std::string_view topic);
