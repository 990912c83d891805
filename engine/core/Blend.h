#pragma once

namespace eng {

// Normal: alpha blending. Additive: the picture's colours are added to what lies beneath.
enum class Blend { Normal, Additive };

}  // namespace eng
