#pragma once
// What every layer may know about the product itself: its version, its legal
// notice and the fixed addresses it talks to.
#include "support/version.h"

inline constexpr const char* legalNotice =
    "Pickwire is not endorsed by Riot Games and does not reflect the views or opinions of Riot Games "
    "or anyone officially involved in producing or managing Riot Games properties. Riot Games and all "
    "associated properties are trademarks or registered trademarks of Riot Games, Inc.";

// The maker's web site: the version manifest and the download page live there.
inline constexpr const char* makerSite = "https://pickwire.app";
inline constexpr const char* defaultVersionURL = "https://pickwire.app/version.json";
inline constexpr const char* downloadURL = "https://pickwire.app/download";
// Where the phone app's feedback link writes to.
inline constexpr const char* supportMail = "support@pickwire.app";
inline constexpr const char* defaultNtfyURL = "https://ntfy.sh";
inline constexpr const char* defaultDdragonURL = "https://ddragon.leagueoflegends.com";
