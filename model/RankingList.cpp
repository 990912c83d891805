/*
 * Reads the server's ranking rows into display fields without rejecting any of them: a wrong type
 * or a missing field leaves just that field unset. readRankingRows runs readRankingRow over the
 * array, which draws its texts from fieldText, and rankingRowsJson goes back through each row's
 * untouched `source`, so fields nobody reads here are still reported.
 */
#include "model/RankingList.h"

#include <cmath>

namespace quindle {

bool lettersOnly(const std::string& code) {
    if (code.empty()) return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

std::optional<std::string> fieldText(const nlohmann::json& row, const char* key) {
    if (!row.is_object()) return std::nullopt;
    auto it = row.find(key);
    if (it == row.end()) return std::nullopt;
    const nlohmann::json& v = *it;
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_float()) {
        // The 1e15 limit keeps the cast to long long in range, and whole doubles below it are
        // exact. 1500.5 is no whole number and goes to dump().
        double d = v.get<double>();
        // 1500.0 from a server that writes every number as a float reads as 1500.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        return v.dump();
    }
    return std::nullopt;
}

namespace {

// Present and not null.
bool holds(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && !it->is_null();
}

}  // namespace

RankingRow readRankingRow(const nlohmann::json& row) {
    RankingRow r;
    r.source = row;
    // Anything but an object keeps its `source` and no fields, and so still takes a place in the
    // list.
    if (!row.is_object()) return r;
    r.hasCountry = holds(row, "country");
    if (r.hasCountry) {
        // A const json may be indexed only by a key it has, which holds() has just made sure of.
        const nlohmann::json& c = row["country"];
        if (c.is_string() && lettersOnly(c.get<std::string>())) r.flag = c.get<std::string>();
        r.countryName = fieldText(row, "country_name");
    }
    r.playerName = fieldText(row, "playername");
    if (holds(row, "gender")) {
        const nlohmann::json& g = row["gender"];
        r.gender = g.is_string() && g.get<std::string>() == "M" ? Gender::Male : Gender::Female;
    }
    r.age = fieldText(row, "age");
    r.totalScore = fieldText(row, "total_score");
    return r;
}

RankingRows readRankingRows(const nlohmann::json& list) {
    RankingRows rows;
    if (!list.is_array()) return rows;
    rows.reserve(list.size());
    for (const nlohmann::json& row : list) rows.push_back(readRankingRow(row));
    return rows;
}

nlohmann::json rankingRowsJson(const RankingRows& rows) {
    nlohmann::json list = nlohmann::json::array();
    for (const RankingRow& r : rows) list.push_back(r.source);
    return list;
}

}  // namespace quindle
