// The texts of the word-reading screen in the twelve interface languages; another language falls
// back as the interface texts do (region, language, English).
#pragma once
#include <string>
#include <vector>

namespace quindle {

// The screen's own texts by key ("replay", "streak", ...); "" for an unknown key.
std::string wordText(const std::string& key, const std::string& lang);
// Every key, and the twelve language codes each has a text in, for checks of the table.
std::vector<std::string> wordTextKeys();
const std::vector<std::string>& wordTextLanguages();

}  // namespace quindle
