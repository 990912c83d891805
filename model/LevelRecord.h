// A level's record as "levels.json" holds it, read once at load into plain fields; the one
// writer that turns the list back into the file's JSON; the total the ranking server is sent.
#pragma once
#include <bitset>
#include <vector>

#include <nlohmann/json.hpp>

namespace quindle {

struct LevelRecord {
    long long highscore = 0;  // the level's best score
    bool complete = false;    // played at least once
    long long star = 0;
    long long scoreTotal = 0;  // the score of the level's last game ("score_total")

    // After a game of `score`: the best kept, the level complete, no star, the last score.
    void countGame(long long score);

    // Members of the stored record beyond the four, written back as they were, and which of the
    // four it held: a member it lacked stays out of the file until a game sets it.
    nlohmann::json others = nlohmann::json::object();
    std::bitset<4> held;
};

using LevelList = std::vector<LevelRecord>;

// The list of "levels.json". A score is any JSON number, rounded to a whole one and kept within
// +-2^60 so that sums of them can't wrap. A member of the wrong type reads as its default and is
// kept as it was among `others`; what is no object reads as a fresh record.
LevelList readLevels(const nlohmann::json& stored);
nlohmann::json levelsJson(const LevelList& levels);

// The ranking server's total: the best scores of the complete levels summed (within +-2^61),
// and the last complete level, from 1 (1 when none is).
struct LevelTotal {
    long long total = 0;
    int reached = 1;
};
LevelTotal totalOfLevels(const LevelList& levels);

}  // namespace quindle
