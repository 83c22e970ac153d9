#pragma once
// The data folder, which holds pin.txt and settings.json, and the PIN in it.
#include <string>

// PKW_DATA when set (created, returned unchanged); otherwise "Pickwire" under
// APPDATA or the home folder, with a one-time copy of pin.txt from the old
// "Benchcall" folder.
std::string dataDir();

// The trimmed content of pin.txt, or a new random six-digit PIN written there.
std::string loadPin();

// Six random decimal digits from the system's cryptographic source.
std::string newPin();

// The text without white space at either end.
std::string trimmed(const std::string& text);
