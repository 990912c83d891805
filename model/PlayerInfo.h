// The local player's record as the screens read it: playerinfo.json read once at load, row 1 of
// the player database laid over it, each member plain text.
#pragma once
#include <bitset>
#include <string>

#include <nlohmann/json.hpp>

namespace quindle {

struct PlayerInfo {
    std::string name, age, gender;
    std::string connected;  // "TRUE" once the ranking server has registered the player
    std::string playerId;   // "player_id", the id the ranking server gave

    // Members of the stored record beyond the five, kept as they were, and which of the five it
    // held: one it lacked is reported once it is no longer empty.
    nlohmann::json others = nlohmann::json::object();
    std::bitset<5> held;
};

// The five members by their stored names, in one table for the file, row 1 and the report.
struct PlayerMember {
    const char* name;
    std::string PlayerInfo::*field;
};
extern const PlayerMember kPlayerMembers[5];

// A stored value as text: a string as it is, null as "", anything else as JSON (numbers in decimal).
std::string memberText(const nlohmann::json& value);

// The record of playerinfo.json (a null member reads as "").
PlayerInfo readPlayerInfo(const nlohmann::json& stored);
// The record as the driver's state reports it.
nlohmann::json playerInfoJson(const PlayerInfo& info);

}  // namespace quindle
