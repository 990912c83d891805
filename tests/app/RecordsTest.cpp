// The level records and the player's record: read once into fields, written back without losing
// or adding anything, and the total the ranking server is sent.
#include <gtest/gtest.h>

#include "model/LevelRecord.h"
#include "model/PlayerInfo.h"

namespace {

using nlohmann::json;
using namespace quindle;

TEST(LevelRecords, ReadAsOneNumberRuleAndWrittenBackAsStored) {
    const json stored = json::parse(R"([
        {"highscore": 300.0, "complete": true, "star": 2, "score_total": 299.6, "theme": "night"},
        {"highscore": 700, "complete": true},
        {},
        {"highscore": 1e300, "complete": false, "star": -4611686018427387904000},
        {"highscore": 18446744073709551615, "complete": "yes"}
    ])");
    const LevelList levels = readLevels(stored);
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[0].highscore, 300);
    EXPECT_EQ(levels[0].scoreTotal, 300);
    EXPECT_EQ(levels[0].star, 2);
    EXPECT_TRUE(levels[0].complete);
    EXPECT_EQ(levels[1].highscore, 700);
    EXPECT_EQ(levels[1].star, 0);
    EXPECT_FALSE(levels[2].complete);
    EXPECT_EQ(levels[3].highscore, 1LL << 60);
    EXPECT_EQ(levels[3].star, -(1LL << 60));
    EXPECT_EQ(levels[4].highscore, 1LL << 60);
    EXPECT_FALSE(levels[4].complete);

    // Unknown members and members of the wrong type come back as they were; what was absent stays
    // absent; numbers come back as the whole numbers they were read as.
    json expected = stored;
    expected[0]["score_total"] = 300;
    expected[3]["highscore"] = 1LL << 60;
    expected[3]["star"] = -(1LL << 60);
    expected[4]["highscore"] = 1LL << 60;
    EXPECT_EQ(levelsJson(levels), expected);
    EXPECT_EQ(levelsJson(readLevels(json::array())), json::array());
    EXPECT_TRUE(readLevels(json::object()).empty());
}

TEST(LevelRecords, AGameSetsAllFourMembers) {
    LevelList levels = readLevels(json::parse(R"([{"highscore": 500, "complete": true, "x": 1}, {}])"));
    levels[0].countGame(200);
    levels[1].countGame(-100);
    EXPECT_EQ(levelsJson(levels), json::parse(R"([
        {"highscore": 500, "complete": true, "star": 0, "score_total": 200, "x": 1},
        {"highscore": 0, "complete": true, "star": 0, "score_total": -100}])"));
}

TEST(LevelRecords, TotalOfTheCompleteLevels) {
    struct Case {
        const char* name;
        const char* levels;
        long long total;
        int reached;
    } cases[] = {
        {"none complete", R"([{"highscore": 900}, {"highscore": 5, "complete": false}])", 0, 1},
        {"a gap", R"([{"highscore": 500, "complete": true}, {"highscore": 300}, {"highscore": 700, "complete": true}])",
         1200, 3},
        {"stored as a float", R"([{"highscore": 300.0, "complete": true}])", 300, 1},
        {"negative", R"([{"highscore": -100, "complete": true}, {"highscore": 50, "complete": true}])", -50, 2},
        {"huge values can't wrap",
         R"([{"highscore": 9223372036854775807, "complete": true}, {"highscore": 9223372036854775807, "complete": true},
             {"highscore": 9223372036854775807, "complete": true}])",
         1LL << 61, 3},
        {"empty", "[]", 0, 1},
    };
    for (const Case& c : cases) {
        const LevelTotal t = totalOfLevels(readLevels(json::parse(c.levels)));
        EXPECT_EQ(t.total, c.total) << c.name;
        EXPECT_EQ(t.reached, c.reached) << c.name;
    }
}

TEST(PlayerRecord, MembersAsTextOthersKept) {
    const json stored = json::parse(R"({"name": "Kim", "age": 8, "gender": null, "player_id": "P1", "extra": [1]})");
    PlayerInfo info = readPlayerInfo(stored);
    EXPECT_EQ(info.name, "Kim");
    EXPECT_EQ(info.age, "8");
    EXPECT_EQ(info.gender, "");
    EXPECT_EQ(info.connected, "");
    EXPECT_EQ(info.playerId, "P1");
    json expected = stored;
    expected["age"] = "8";
    EXPECT_EQ(playerInfoJson(info), expected);

    // A member the record lacked is reported once it holds something.
    info.connected = "TRUE";
    info.gender = "F";
    expected["connected"] = "TRUE";
    expected["gender"] = "F";
    EXPECT_EQ(playerInfoJson(info), expected);
    EXPECT_EQ(playerInfoJson(readPlayerInfo(json::array())), json::object());
}

}  // namespace
