/*
 * Moves the player's record between stored JSON and plain-text members. Reading lifts the five
 * known members out of a copy of the object; reporting writes them back over what was left, so
 * unknown members survive the round trip.
 */
#include "model/PlayerInfo.h"

namespace quindle {

// A member's position here is also its bit in `held`, so a reordering has to reach both functions
// below, which index by it.
const PlayerMember kPlayerMembers[5] = {{"name", &PlayerInfo::name},
                                        {"age", &PlayerInfo::age},
                                        {"gender", &PlayerInfo::gender},
                                        {"connected", &PlayerInfo::connected},
                                        {"player_id", &PlayerInfo::playerId}};

std::string memberText(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

PlayerInfo readPlayerInfo(const nlohmann::json& stored) {
    PlayerInfo info;
    if (!stored.is_object()) return info;
    info.others = stored;
    for (size_t m = 0; m < std::size(kPlayerMembers); ++m) {
        auto it = info.others.find(kPlayerMembers[m].name);
        // A null stays as it was among the others: it reads as "" and is reported as null.
        if (it == info.others.end() || it->is_null()) continue;
        info.*kPlayerMembers[m].field = memberText(*it);
        info.held.set(m);
        info.others.erase(it);
    }
    return info;
}

nlohmann::json playerInfoJson(const PlayerInfo& info) {
    nlohmann::json out = info.others.is_object() ? info.others : nlohmann::json::object();
    for (size_t m = 0; m < std::size(kPlayerMembers); ++m) {
        const std::string& text = info.*kPlayerMembers[m].field;
        // A member stored as "" is written back through its `held` bit, while one that was absent
        // and is still empty stays out.
        if (info.held[m] || !text.empty()) out[kPlayerMembers[m].name] = text;
    }
    return out;
}

}  // namespace quindle
