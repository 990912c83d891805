// The local player record and its database "voc.sqlite": opening it (keeping a broken file
// aside), reading row 1 into myapp().playerInfo, and the writes the menu and the profile make.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace quindle {

// Opens "voc.sqlite" in the documents folder into myapp().db, closing any handle opened before.
// A file that is no database or lacks `playerinfo` is kept aside as ".corrupt" and replaced
// from its seed; when still unusable myapp().db stays empty, with a console line.
void openPlayerDatabase();

// Replaces name, age, gender, connected and player_id of myapp().playerInfo from row 1 (a NULL
// column removes the member). Without a database or row 1 the record stays as it is.
void readPlayerRow();

// A member of the record as text ("" when absent; numbers in decimal).
std::string playerText(const std::string& member);

// Row 1 after an accepted registration: connected "TRUE", the record's name, the new id.
void storeRegistration(const std::string& playerId);

}  // namespace quindle
