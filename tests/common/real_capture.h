#pragma once
// The captures of the real League client and CDN in tests/fixtures/real
// (their sources are in SOURCES.md there).
#include <nlohmann/json.hpp>
#include <string>

// The file's bytes. Throws when it cannot be read, so a test never passes
// on a capture that is not there.
std::string realCaptureText(const std::string& name);
// The file as one JSON document; throws when it is not one.
nlohmann::json realCapture(const std::string& name);
