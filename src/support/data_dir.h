#pragma once
// The data folder, which holds pin.txt and settings.json.
#include <string>

// PKW_DATA when set (created, returned unchanged); otherwise "Pickwire" under
// APPDATA or the home folder, with a one-time copy of pin.txt from the old
// "Benchcall" folder.
std::string dataDir();
