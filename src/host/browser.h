#pragma once
#include <string>

#include "host/config.h"

// Opens `url` in the PC's browser 1.2 seconds from now, unless mock mode or
// PKW_NO_BROWSER says not to. Returns at once.
void openBrowser(const Config& config, const std::string& url);
