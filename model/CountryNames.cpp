#include "model/CountryNames.h"

#include <array>
#include <cctype>
#include <map>

#include "engine/core/Console.h"
#include "model/Translations.h"
#include "model/Utility.h"

namespace quindle {

namespace {

using Names = std::array<std::string, kLanguageCount>;

// "CODE<TAB>name<TAB>..." a line, the names in the order of the language columns; a line that has
// not all twelve is left out.
std::map<std::string, Names> read() {
    std::map<std::string, Names> out;
    const std::optional<std::string> text = jsonFile("country/names.txt", Folder::Resources);
    if (!text) {
        eng::consoleLine("country names: country/names.txt is missing; the board shows the names the server sent");
        return out;
    }
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const std::string line = text->substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            const size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (fields.size() != kLanguageCount + 1) continue;
        Names& names = out[fields[0]];
        for (size_t i = 0; i < kLanguageCount; ++i) names[i] = fields[i + 1];
    }
    return out;
}

}  // namespace

std::optional<std::string> countryName(const std::string& code, const std::string& lang) {
    static const std::map<std::string, Names> names = read();
    std::string key = code;
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto it = names.find(key);
    if (it == names.end()) return std::nullopt;
    const std::string& name = it->second[languageColumn(lang)];
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace quindle
