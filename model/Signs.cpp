// The look-alike table follows the handshape reference: for each sign, the signs its description
// is told apart from (the thumb's place among the fists, orientation among K P, G Q, H U, the
// number that shares a handshape).
#include "model/Signs.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace quindle {

namespace {

struct Row {
    const char* sign;
    std::vector<std::string> like;
};

const Row kListed[] = {
    {"a", {"s", "t", "10"}},
    {"b", {"4"}},
    {"c", {"o", "e"}},
    {"d", {"1", "z", "f"}},
    {"e", {"s", "o", "c"}},
    {"f", {"9", "d"}},
    {"g", {"h", "q", "l"}},
    {"h", {"u", "g", "n"}},
    {"i", {"j", "y"}},
    {"j", {"i"}},
    {"k", {"v", "p"}},
    {"l", {"g"}},
    {"m", {"n", "t"}},
    {"n", {"m", "t", "h"}},
    {"o", {"c", "e"}},
    {"p", {"k"}},
    {"q", {"g"}},
    {"r", {"u", "v"}},
    {"s", {"a", "t", "e"}},
    {"t", {"a", "s", "n", "m"}},
    {"u", {"h", "v", "r"}},
    {"v", {"2", "k", "u"}},
    {"w", {"6", "3"}},
    {"x", {"1", "d"}},
    {"y", {"i"}},
    {"z", {"1", "d"}},
    {"1", {"d", "z", "x"}},
    {"2", {"v"}},
    {"3", {"w", "6"}},
    {"4", {"b", "5"}},
    {"5", {"4"}},
    {"6", {"w", "7", "3"}},
    {"7", {"6", "8"}},
    {"8", {"7", "9"}},
    {"9", {"f", "8"}},
    {"10", {"a"}},
};

std::map<std::string, std::vector<std::string>> buildTable() {
    std::map<std::string, std::vector<std::string>> t;
    for (const Row& r : kListed) t[r.sign] = r.like;
    // The other direction, after each sign's own list.
    for (const Row& r : kListed)
        for (const std::string& other : r.like) {
            auto& back = t[other];
            if (std::find(back.begin(), back.end(), r.sign) == back.end()) back.push_back(r.sign);
        }
    return t;
}

}  // namespace

const std::vector<std::string>& allSigns() {
    static const std::vector<std::string> signs = [] {
        std::vector<std::string> s;
        for (char c = 'a'; c <= 'z'; ++c) s.emplace_back(1, c);
        for (int n = 1; n <= 10; ++n) s.push_back(std::to_string(n));
        return s;
    }();
    return signs;
}

bool isSign(const std::string& id) {
    const auto& s = allSigns();
    return std::find(s.begin(), s.end(), id) != s.end();
}

const std::vector<std::string>& lookAlikes(const std::string& id) {
    static const auto table = buildTable();
    static const std::vector<std::string> none;
    auto it = table.find(id);
    return it == table.end() ? none : it->second;
}

std::string signLabel(const std::string& id) {
    std::string out = id;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace quindle
