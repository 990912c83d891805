// The signs as the judge expects them: each sign's landmarks from the hand library's pose table
// (the same model that draws the card's hand), and the handshape features read from them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "signcheck/Features.h"

namespace signcheck {

// The signs the hand library knows, in its table's order ("a".."z", "1".."10").
std::vector<std::string> referenceSigns();

// A sign's landmarks in millimetres in the signer's frame, a right hand: the still pose, or a
// moving sign's starting shape. Nothing for a sign the library does not know.
std::optional<Landmarks> referenceLandmarks(const std::string& sign);

// The features of referenceLandmarks(sign), read once and kept.
std::optional<Features> reference(const std::string& sign);

}  // namespace signcheck
