// The local player record and its database "voc.sqlite": opening it (keeping a broken file
// aside), reading row 1 into appModel().playerInfo, and the writes the menu and the profile make.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "model/PlayerInfo.h"

namespace quindle {

// Opens "voc.sqlite" in the documents folder into appModel().db, closing any handle opened before,
// brings its schema up to date and opens its answer history (appModel().history) for the player.
// A file that is no database, lacks `playerinfo` or (looked over at the run's first opening)
// fails its integrity check is kept aside as ".corrupt" and replaced from its seed, what can
// still be read of it copied back, and the player told; when still unusable appModel().db stays
// empty, with a console line. Tables gone from it are made again, the player told. A schema step
// that fails leaves the player record working and the history closed. The run's first opening
// also tells the player when the documents folder can't keep their progress.
void openPlayerDatabase();
// Writes what the history still holds and closes both handles (quitting).
void closePlayerDatabase();
// The playerinfo row the history belongs to: the app keeps one player, row 1.
constexpr long long kPlayerRow = 1;

// Replaces name, age, gender, connected and player_id of appModel().playerInfo from row 1 (a NULL
// column empties the member and takes it out of the record). Without a database or row 1 the
// record stays as it is.
void readPlayerRow();

// The field of the profile the ranking server would refuse, as the key of its data text
// ("age_range": not empty and no whole number from 0 to 130; "name_long": over 64 bytes), or ""
// when it takes the profile.
std::string profileFieldProblem(const PlayerInfo& info);

// Writes the record's name, gender and age into row 1, creating the row (with the record's
// connected and player_id) when it is missing. False when nothing was stored: no database, a
// read-only folder, a failing file.
bool storeProfile();

// Row 1 after an accepted registration: connected "TRUE", the record's name, the new id.
void storeRegistration(const std::string& playerId);
// The key this install sends with its registrations, made once (32 hex digits from the system's
// random source) and kept with the player's settings, so that a registration whose answer was
// never heard, sent again, is answered with the same id. "" when the settings can't be read.
std::string registrationKey();

// The player's settings, kept in voc.sqlite beside playerinfo in a table of their own that is
// made when the first setting is stored, so a database from before them keeps every value.
// Reads them into appModel() (a missing table or row gives the defaults).
void readPlayerSettings();
// Sets appModel().leftHanded and stores it; false, with a console line, when it could not be stored
// (the setting then holds until the app ends).
bool storeLeftHanded(bool on);
// One setting by name ("" when it was never stored), and storing one (false when it could not be).
std::string playerSetting(const std::string& name);
bool storePlayerSetting(const std::string& name, const std::string& value);
// Sets appModel().musicOn and stores it; false, with a console line, when it could not be stored.
bool storeMusicOn(bool on);

}  // namespace quindle
