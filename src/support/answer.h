#pragma once
// What every handler answers. Members go out in the order they were put in:
// answers written as literals list their keys alphabetically, as they have
// always gone out; a part built as nlohmann::json (a map, so sorted) keeps its
// sorted order when it is put in; records with a declared order (`champ`,
// `perkT`, ...) serialise in that order.
#include <nlohmann/json.hpp>

using Answer = nlohmann::ordered_json;
