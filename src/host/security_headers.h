#pragma once
// The headers every answer carries: no other site may frame Pickwire's pages
// (the connect page shows the PIN), browsers must not guess content types,
// and pictures from the CDN must not tell it the PC's address. The two
// documents get a content policy that lets run only their own inline scripts
// and styles, named by the hash of the bytes served.
#include <string>
#include <string_view>
#include <vector>

#include "http/types.h"

// "scheme://host[:port]" of an absolute http(s) URL; empty for anything else.
std::string originOf(std::string_view url);

// The content policy of an HTML document: each inline <script> and <style>
// element by its SHA-256, images from the page's own origin, `imageOrigins`
// and data: URLs, requests to its own origin only, and no framing.
std::string documentPolicy(std::string_view html, const std::vector<std::string>& imageOrigins);

// Adds the headers to an answer: an HTML answer gets its document policy,
// anything else a policy that allows nothing.
void addSecurityHeaders(Response& response, const std::vector<std::string>& imageOrigins);
