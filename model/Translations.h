// The interface texts, looked up by key and language code. A language without the text falls
// back to the code without its region, then to English; so does an empty text, so no screen
// ever shows a bare label.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quindle {

std::string translations(const std::string& key, const std::string& lang);

// The interface's languages, in the order of the columns of every text table of the app.
constexpr size_t kLanguageCount = 12;
extern const char* const kLanguageCodes[kLanguageCount];

// One row of such a table: a key and its text in each language (nullptr: no entry for that
// language; "": an entry with an empty text).
struct TextRow {
    const char* key;
    const char* text[kLanguageCount];
};

// The column of the first of the language's fallbacks (below) that a table has: English at worst.
size_t languageColumn(const std::string& lang);

// The codes a lookup tries, in order: "zh-Hant-HK" -> "zh-Hant-HK", "zh-Hant", "zh", "en". Chinese
// without its script takes its region's: "zh-TW" -> "zh-TW", "zh-Hant", "zh", "en"; "zh-CN" -> ...
// "zh-Hans" ...
std::vector<std::string> languageFallbacks(const std::string& lang);

// The whole table, key -> language -> text (empty texts included), for checks of its contents.
using TextTable = std::map<std::string, std::map<std::string, std::string>>;
const TextTable& translationTable();

}  // namespace quindle
