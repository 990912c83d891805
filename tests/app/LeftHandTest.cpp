// The left-handed setting: switched on the sign card, stored with the player in voc.sqlite
// beside what is there already, and showing every hand of the app as a left hand makes it.
#include <filesystem>
#include <map>

#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

using nlohmann::json;

json findAll(qtest::App& app, const json& pattern) {
    json out = json::array();
    const json tree = app.ok({{"op", "tree"}});
    for (const json& o : tree["objects"]) {
        bool match = true;
        for (auto& [k, v] : pattern.items()) match = match && o.contains(k) && o[k] == v;
        if (match) out.push_back(o);
    }
    return out;
}

void openLetterCard(qtest::App& app, const std::string& item) {
    app.tapName("letters");
    app.advance(300);
    app.tapName("tile_" + item);
    app.advance(300);
    ASSERT_EQ(app.scene(), "scr_quindle_content");
}

bool leftHanded(qtest::App& app) { return app.state()["myapp"]["left_handed"]; }

// Where each tile's label sits across its picture, on the list on the screen.
std::map<std::string, float> labelOffsets(qtest::App& app) {
    std::map<std::string, float> out;
    for (const char* item : {"a", "j", "m", "z"}) {
        json picture = findAll(app, {{"name", std::string("tile_") + item}, {"kind", "image"}});
        json label = findAll(app, {{"name", std::string("tile_") + item}, {"kind", "text"}});
        EXPECT_EQ(picture.size(), 1u);
        EXPECT_EQ(label.size(), 1u);
        if (!picture.empty() && !label.empty()) out[item] = label[0]["x"].get<float>() - picture[0]["x"].get<float>();
    }
    return out;
}

TEST(LeftHand, TheSettingIsStoredWithThePlayerAndAnOlderDatabaseKeepsEveryValue) {
    const std::string docs = qtest::makeTempDir("quindle-lefthand");
    const std::string db = docs + "/voc.sqlite";
    json before;
    std::map<std::string, float> rightHandLabels;
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        app.advance(100);
        // A player's record as an earlier version of the app left it.
        qtest::execDb(db, "UPDATE playerinfo SET name = 'Ann', age = '9', gender = 'F' WHERE id = 1");
        before = qtest::queryDb(db, "SELECT * FROM playerinfo ORDER BY id");
        EXPECT_FALSE(leftHanded(app));
        app.tapName("letters");
        app.advance(300);
        rightHandLabels = labelOffsets(app);
        app.goTo("scr_main");
        openLetterCard(app, "j");
        EXPECT_FALSE(findAll(app, {{"name", "hand_switch_right"}}).empty());
        auto handMirrored = [&] {
            json canvas = findAll(app, {{"kind", "canvas"}});
            EXPECT_EQ(canvas.size(), 1u);
            return !canvas.empty() && canvas[0].value("mirrored", false);
        };
        EXPECT_FALSE(handMirrored());
        app.tapName("hand_switch_right");
        EXPECT_TRUE(leftHanded(app));
        EXPECT_TRUE(handMirrored()) << "the live hand is painted as a left hand makes the sign";
        EXPECT_FALSE(findAll(app, {{"name", "hand_switch_left"}}).empty());
        EXPECT_EQ(qtest::queryDb(db, "SELECT * FROM playerinfo ORDER BY id"), before);
        json rows = qtest::queryDb(db, "SELECT * FROM player_settings WHERE name != 'registration_key'");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], json({{"player", 1}, {"name", "left_handed"}, {"value", "1"}}));
    }
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        app.advance(100);
        EXPECT_TRUE(leftHanded(app)) << "read back at the next launch";
        // Every tile's picture is mirrored; its label still reads the right way round, in the
        // mirrored picture's empty corner.
        app.tapName("letters");
        app.advance(300);
        for (const auto& [item, dx] : labelOffsets(app)) EXPECT_NEAR(dx, -rightHandLabels[item], 0.01f) << item;
        for (const char* item : {"a", "j", "z"}) {
            json tile = findAll(app, {{"name", std::string("tile_") + item}, {"kind", "image"}});
            ASSERT_EQ(tile.size(), 1u);
            EXPECT_EQ(tile[0].value("mirrored", false), true) << item;
            json label = findAll(app, {{"name", std::string("tile_") + item}, {"kind", "text"}});
            ASSERT_EQ(label.size(), 1u);
            EXPECT_FALSE(label[0].contains("mirrored"));
        }
        app.goTo("scr_main");
        app.tapName("practice");
        app.advance(300);
        int signs = 0;
        for (const json& o : findAll(app, {{"kind", "image"}}))
            if (o["image"].get<std::string>().rfind("zorvik/", 0) == 0) {
                ++signs;
                EXPECT_EQ(o.value("mirrored", false), true) << o.dump();
            }
        EXPECT_EQ(signs, 1);
        app.goTo("scr_main");
        openLetterCard(app, "a");
        app.tapName("hand_switch_left");
        EXPECT_FALSE(leftHanded(app));
        EXPECT_EQ(qtest::queryDb(db, "SELECT value FROM player_settings WHERE name = 'left_handed'")[0]["value"], "0");
        EXPECT_EQ(qtest::queryDb(db, "SELECT * FROM playerinfo ORDER BY id"), before);
    }
    std::filesystem::remove_all(docs);
}

TEST(LeftHand, ASettingsTableItCannotWriteLeavesTheSettingForTheRunAndTheRecordAsItWas) {
    qtest::App app;
    app.advance(100);
    const std::string db = app.documents + "/voc.sqlite";
    // A table of that name, not the app's.
    qtest::execDb(db, "DROP TABLE IF EXISTS player_settings; CREATE TABLE player_settings (other TEXT)");
    const json before = qtest::queryDb(db, "SELECT * FROM playerinfo ORDER BY id");
    openLetterCard(app, "b");
    app.events();
    app.tapName("hand_switch_right");
    EXPECT_TRUE(leftHanded(app));
    bool told = false;
    const json events = app.events();
    for (const json& line : events["console"])
        told = told || line.get<std::string>().find("left-handed setting could not be stored") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(qtest::queryDb(db, "SELECT * FROM playerinfo ORDER BY id"), before);
    EXPECT_TRUE(qtest::queryDb(db, "SELECT * FROM player_settings").empty());
}

}  // namespace
