#pragma once
// The web app manifest at "/manifest.webmanifest": what a phone's browser
// reads to put the app on the home screen (its name, colours, how it opens,
// and the icons it names, which the server draws at their sizes).
#include <string>
#include <string_view>

// The manifest document.
std::string webManifest();

// The side in pixels of the home-screen icon at `path`; 0 when the manifest
// names no icon there.
int homeScreenIconSize(std::string_view path);
