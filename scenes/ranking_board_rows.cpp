// One ranking row on the board, drawn item by item from what the row holds.
#include "scenes/ranking_board_rows.h"

#include <cmath>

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

std::string cutUtf8(const std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

std::string cutUtf8Bytes(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte (RFC 3629)
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char cc = b[i + k];
            ok = k == 1 ? (cc >= lo && cc <= hi) : (cc >= 0x80 && cc <= 0xBF);
        }
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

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

void drawRow(eng::Group& layer, const TableGeometry& g, const nlohmann::json& row, int number, int slot, bool medal,
             const std::string& font) {
    const float y = g.slotY(slot);
    const float x0 = g.panelX;

    auto* bg = named(layer.add<eng::Image>("images/rank_4.png", 300, 20), slot, "bg");
    bg->setPosition(x0, y);

    auto* rank = named(layer.add<eng::Text>(std::to_string(number), font, 12, kInk), slot, "rank");
    rank->setPosition(x0 + Columns::kRank, y);

    if (medal && slot >= 1 && slot <= 3) {
        auto* bar =
            named(layer.add<eng::Image>("images/rank_" + std::to_string(slot) + ".png", 300, 20), slot, "medal");
        bar->setPosition(x0, y);
    }

    const bool hasCountry = row.is_object() && row.contains("country") && !row["country"].is_null();
    if (hasCountry && row["country"].is_string() && lettersOnly(row["country"].get<std::string>())) {
        auto* flag =
            named(layer.add<eng::Image>("country/" + row["country"].get<std::string>() + ".png", 20, 17), slot, "flag");
        flag->setPosition(x0 + Columns::kCountry, y);
        // Without metrics (no renderer) nothing can be looked up, so the flag stays.
        if (eng::metrics() && !flag->found()) flag->removeSelf();
    }

    std::optional<std::string> countryName;
    if (hasCountry) countryName = fieldText(row, "country_name");
    if (auto name = fieldText(row, "playername")) {
        auto* t = named(layer.add<eng::Text>(cutUtf8(*name, 10), font, 12, kInk), slot, "name");
        t->setPosition(x0 + Columns::kPlayer, countryName ? y - 3 : y);
    }
    if (countryName) {
        auto* t = named(layer.add<eng::Text>("(" + *countryName + ")", font, 7, kInk), slot, "country");
        t->setPosition(x0 + Columns::kPlayer, y + 6);
    }

    if (row.is_object() && row.contains("gender") && !row["gender"].is_null()) {
        const bool male = row["gender"].is_string() && row["gender"].get<std::string>() == "M";
        auto* pic = named(layer.add<eng::Image>(male ? "images/boy.png" : "images/girl.png", 10, 20), slot, "gender");
        pic->setPosition(x0 + Columns::kGender, y);
    }

    if (auto age = fieldText(row, "age")) {
        auto* t = named(layer.add<eng::Text>(*age, font, 12, kInk), slot, "age");
        t->setPosition(x0 + Columns::kAge, y);
    }
    if (auto score = fieldText(row, "total_score")) {
        auto* t = named(layer.add<eng::Text>(*score, font, 10, kInk), slot, "score");
        t->setPosition(x0 + Columns::kScore, y);
    }
}

}  // namespace quindle::board
