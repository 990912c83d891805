// The ranking list as the board shows it: each row the server sent read once into the fields the
// board draws, the row itself kept beside them so the file and the driver see what came.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quindle {

enum class Gender { Male, Female };

struct RankingRow {
    // "country" was present and not null: the row has a country line (and a flag when `flag` is set).
    bool hasCountry = false;
    std::optional<std::string> flag;         // the country's code when it is letters only, naming a flag picture
    std::optional<std::string> countryName;  // "country_name", only for a row with a country
    std::optional<std::string> playerName;   // "playername"
    std::optional<Gender> gender;            // "gender" present and not null: "M" a boy, anything else a girl
    std::optional<std::string> age;          // "age"
    std::optional<std::string> totalScore;   // "total_score"
    nlohmann::json source = nlohmann::json::object();  // the row as it came
};

using RankingRows = std::vector<RankingRow>;

// Whether the code is one or more ASCII letters, the only codes that name a flag picture.
bool lettersOnly(const std::string& code);
// A field shown as text: a string as it is, a number in decimal; nothing for a missing field, null,
// true/false, an object or an array.
std::optional<std::string> fieldText(const nlohmann::json& row, const char* key);

RankingRow readRankingRow(const nlohmann::json& row);
// A list of rows; anything but an array reads as no rows.
RankingRows readRankingRows(const nlohmann::json& list);
nlohmann::json rankingRowsJson(const RankingRows& rows);

}  // namespace quindle
