// The interface texts, looked up by key and language code. A language without the text falls
// back to the code without its region, then to English; so does an empty text, so no screen
// ever shows a bare label.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace quindle {

std::string translations(const std::string& key, const std::string& lang);

// The codes a lookup tries, in order: "zh-Hant-HK" -> "zh-Hant-HK", "zh-Hant", "zh", "en". Chinese
// without its script takes its region's: "zh-TW" -> "zh-TW", "zh-Hant", "zh", "en"; "zh-CN" -> ...
// "zh-Hans" ...
std::vector<std::string> languageFallbacks(const std::string& lang);

// The whole table, key -> language -> text (empty texts included), for checks of its contents.
using TextTable = std::map<std::string, std::map<std::string, std::string>>;
const TextTable& translationTable();

}  // namespace quindle
