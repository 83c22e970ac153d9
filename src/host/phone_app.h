#pragma once
// The phone app served at "/": one document with its styles and scripts
// inline, built from web/app/ and embedded in the program.
#include <string_view>

std::string_view appPage();
