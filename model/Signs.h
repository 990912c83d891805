// The 36 signs the app teaches, by the ids the resources and the answer history use ("a" to "z",
// "1" to "10"), and which of them look alike.
#pragma once
#include <string>
#include <vector>

namespace quindle {

// "a" to "z", then "1" to "10".
const std::vector<std::string>& allSigns();
bool isSign(const std::string& id);

// The signs a learner is likely to take this one for, the likeliest first: the same fist with the
// thumb elsewhere, the same fingers turned another way, the same handshape as a number. The
// relation goes both ways (B is among 4's and 4 among B's).
const std::vector<std::string>& lookAlikes(const std::string& id);

// How a sign is written on a button or a caption: "A", "10".
std::string signLabel(const std::string& id);

}  // namespace quindle
