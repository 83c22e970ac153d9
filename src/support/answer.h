#pragma once
// What a handler returns. Objects built from maps (nlohmann::json) convert
// with their keys sorted; records keep their declared order.
#include <nlohmann/json.hpp>

using Answer = nlohmann::ordered_json;
