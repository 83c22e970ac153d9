#pragma once
// The data folder, which holds pin.txt and settings.json.
#include <string>

namespace platform {

// The PIN unlocks the API, so pin.txt is readable by its owner only.
inline constexpr unsigned pinFileMode = 0600;

// `configured` (the PKW_DATA setting) when it is not empty, returned
// unchanged; otherwise "Pickwire" under dataFolderBase. The first time a run
// asks for a folder it is made (with its missing parents), and the default
// folder, when it has no pin.txt, gets a copy of the one in the old
// "Benchcall" folder beside it. Later calls only name it.
std::string dataFolder(const std::string& configured);

}  // namespace platform
