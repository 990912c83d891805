// One ranking row on the board, drawn item by item from what the row holds.
#include "scenes/ranking_board_rows.h"

#include <cmath>

#include "core/Utf8.h"
#include "display/Shapes.h"

namespace quindle::board {

namespace {

const eng::Color kInk = eng::Color::rgb(74, 44, 16);

template <class T>
T* named(T* obj, int slot, const char* item) {
    obj->name = "row" + std::to_string(slot) + "_" + item;
    return obj;
}

}  // namespace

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
        double d = v.get<double>();
        // 1500.0 from a server that writes every number as a float reads as 1500.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        return v.dump();
    }
    return std::nullopt;
}

void drawRow(const RowLayers& layers, const TableGeometry& g, const nlohmann::json& row, int number, int slot,
             bool medal, const std::string& font) {
    const float y = g.slotY(slot);
    const float x0 = g.panelX;
    eng::Group& pictures = layers.pictures;
    eng::Group& texts = layers.texts;

    auto* bg = named(pictures.add<eng::Image>("images/rank_4.png", 300, 20), slot, "bg");
    bg->setPosition(x0, y);

    if (medal && slot >= 1 && slot <= 3) {
        auto* bar =
            named(pictures.add<eng::Image>("images/rank_" + std::to_string(slot) + ".png", 300, 20), slot, "medal");
        bar->setPosition(x0, y);
    }

    auto* rank = named(texts.add<eng::Text>(std::to_string(number), font, 12, kInk), slot, "rank");
    rank->setPosition(x0 + Columns::kRank, y);

    const bool hasCountry = row.is_object() && row.contains("country") && !row["country"].is_null();
    if (hasCountry && row["country"].is_string() && lettersOnly(row["country"].get<std::string>())) {
        auto* flag = named(pictures.add<eng::Image>("country/" + row["country"].get<std::string>() + ".png", 20, 17),
                           slot, "flag");
        flag->setPosition(x0 + Columns::kCountry, y);
        // Without metrics (no renderer) nothing can be looked up, so the flag stays.
        if (eng::metrics() && !flag->found()) flag->removeSelf();
    }

    std::optional<std::string> countryName;
    if (hasCountry) countryName = fieldText(row, "country_name");
    if (auto name = fieldText(row, "playername")) {
        auto* t = named(texts.add<eng::Text>(eng::cutUtf8(*name, 10), font, 12, kInk), slot, "name");
        t->setPosition(x0 + Columns::kPlayer, countryName ? y - 3 : y);
    }
    if (countryName) {
        auto* t = named(texts.add<eng::Text>("(" + *countryName + ")", font, 7, kInk), slot, "country");
        t->setPosition(x0 + Columns::kPlayer, y + 6);
    }

    if (row.is_object() && row.contains("gender") && !row["gender"].is_null()) {
        const bool male = row["gender"].is_string() && row["gender"].get<std::string>() == "M";
        auto* pic =
            named(pictures.add<eng::Image>(male ? "images/boy.png" : "images/girl.png", 10, 20), slot, "gender");
        pic->setPosition(x0 + Columns::kGender, y);
    }

    if (auto age = fieldText(row, "age")) {
        auto* t = named(texts.add<eng::Text>(*age, font, 12, kInk), slot, "age");
        t->setPosition(x0 + Columns::kAge, y);
    }
    if (auto score = fieldText(row, "total_score")) {
        auto* t = named(texts.add<eng::Text>(*score, font, 10, kInk), slot, "score");
        t->setPosition(x0 + Columns::kScore, y);
    }
}

}  // namespace quindle::board
