// The texts of the progress screen and review, in English, Traditional and Simplified Chinese;
// another interface language falls back as the interface texts do (region, language, English).
#pragma once
#include <string>

namespace quindle {

// The screens' own texts by key ("review", "mixed_up", ...); "" for an unknown key.
std::string progressText(const std::string& key, const std::string& lang);

// One line on what marks the sign out among its look-alikes ("Two fingers over the thumb");
// "" for an id that is no sign.
std::string signTell(const std::string& id, const std::string& lang);

}  // namespace quindle
