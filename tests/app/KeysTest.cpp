// The app by mouse and keyboard alone: Escape leaves every screen as its home button does and
// ends the app on the menu, the arrow keys step the sign card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

using nlohmann::json;

void press(qtest::App& app, const std::string& key) {
    app.ok({{"op", "key"}, {"key", key}});
    app.advance(300);
}

TEST(Keys, EscapeLeavesEveryScreenAsItsHomeButtonDoes) {
    struct Case {
        std::vector<std::string> taps;  // from the menu, each followed by the slide
        std::string screen, escapeTo;
    } cases[] = {
        {{"letters"}, "scr_quindle_list", "scr_main"},
        {{"numbers"}, "scr_quindle_list_numbers", "scr_main"},
        {{"letters", "tile_c"}, "scr_quindle_content", "scr_quindle_list"},
        {{"numbers", "tile_7"}, "scr_quindle_content_number", "scr_quindle_list_numbers"},
        {{"practice"}, "scr_quindle_practice", "scr_main"},
        {{"play"}, "scr_quindle_challenge", "scr_main"},
        {{"player"}, "scr_players", "scr_main"},
        {{"ranking"}, "scr_voc_olympic", "scr_main"},
        {{"progress"}, "scr_progress", "scr_main"},
        {{"progress", "review"}, "scr_review", "scr_progress"},
        {{"words"}, "scr_words", "scr_main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        qtest::App app;
        for (const std::string& t : c.taps) {
            app.tapName(t);
            app.advance(300);
        }
        ASSERT_EQ(app.scene(), c.screen);
        press(app, "escape");
        EXPECT_EQ(app.scene(), c.escapeTo);
        EXPECT_FALSE(app.engine->quitRequested());
        // The next Escape acts on the screen now shown: the menu's ends the app, another's leads home.
        press(app, "escape");
        if (c.escapeTo == "scr_main") EXPECT_TRUE(app.engine->quitRequested());
        else
            EXPECT_EQ(app.scene(), "scr_main");
    }
}

TEST(Keys, EscapeOnTheMenuEndsTheAppAtOnceAskingNothing) {
    qtest::DriverProcess app;
    app.advance(100);
    json a = app.cmd({{"op", "key"}, {"key", "escape"}});
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(app.cmd({{"op", "scene"}})["ok"], false);  // the app has ended
    EXPECT_EQ(app.quit(), 0);
}

TEST(Keys, TheArrowKeysStepTheCardAsItsArrowsDo) {
    qtest::App app;
    app.tapName("letters");
    app.advance(300);
    app.tapName("tile_a");
    app.advance(300);
    auto card = [&] { return app.state()["myapp"]["image_no"].get<int>(); };
    ASSERT_EQ(card(), 1);
    press(app, "left");  // from the first to the last, as the left arrow goes
    EXPECT_EQ(card(), 26);
    press(app, "right");
    press(app, "right");
    EXPECT_EQ(card(), 2);
    app.tapName("right_arrow");
    app.advance(300);
    EXPECT_EQ(card(), 3);
    // The list has no card to step: there the arrow keys move the keyboard's focus among the tiles.
    press(app, "escape");
    ASSERT_EQ(app.scene(), "scr_quindle_list");
    EXPECT_TRUE(app.find("name", "focus_ring").is_null());
    EXPECT_EQ(app.ok({{"op", "key"}, {"key", "right"}})["taken"], true);
    app.advance(300);
    EXPECT_EQ(app.scene(), "scr_quindle_list");
    EXPECT_FALSE(app.find("name", "focus_ring").is_null());
}

}  // namespace
