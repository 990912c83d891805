// The driver's `hand` op: a sign's 21 landmarks from the hand model, still or over its movement.
#pragma once
#include <nlohmann/json.hpp>

namespace quindle {

// {"op":"hand","sign":"f"} -> {"ok":true,"sign":"f","landmarks":[[x,y,z] x 21],...};
// with "frames": N (1..1000), "frames" holds N sets of landmarks evenly over the movement's loop
// (one for a still sign); "left_handed": true gives the mirror image.
nlohmann::json handOp(const nlohmann::json& command);

}  // namespace quindle
