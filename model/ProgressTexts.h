// What tells each sign apart from its look-alikes, in the twelve interface languages, as the
// progress screen and review show it; another language falls back as the interface texts do.
#pragma once
#include <string>
#include <vector>

namespace quindle {

// One line on what marks the sign out among its look-alikes ("Two fingers over the thumb");
// "" for an id that is no sign.
std::string signTell(const std::string& id, const std::string& lang);
// The signs the table describes, for checks of its contents.
std::vector<std::string> signTellIds();

}  // namespace quindle
