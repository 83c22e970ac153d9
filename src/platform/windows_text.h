#pragma once
// UTF-8 and the wide text of the Windows API, for the Windows-only sources.
#include <string>

namespace platform {
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);
}  // namespace platform
