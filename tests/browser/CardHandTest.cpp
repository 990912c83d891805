// The live hand of the sign card: drawn by the app, turned by a drag and back with the reset
// control, J, Z and 10 moving in a loop, painted again only when what it shows changed.
#include <chrono>
#include <thread>

#include "tests/browser/BrowserFixture.h"

namespace {

using btest::json;
using btest::only;
using btest::sceneState;
using btest::sounds;

void openCard(qtest::DriverProcess& app, const char* menuButton, const char* list, const std::string& item) {
    btest::openFromMenu(app, menuButton, list);
    app.tapName("tile_" + item);
    app.advance(300);
    app.events();
}

// Paints what is on the screen; the canvas's version tells whether the hand was painted anew.
long long paintedVersion(qtest::DriverProcess& app) {
    app.ok({{"op", "screenshot"}, {"path", app.documents() + "/shot.png"}});
    return only(app, "card_picture")["version"].get<long long>();
}

void drag(qtest::DriverProcess& app, float x0, float y0, float dx, float dy) {
    app.ok({{"op", "touch"}, {"phase", "began"}, {"x", x0}, {"y", y0}});
    app.ok({{"op", "touch"}, {"phase", "moved"}, {"x", x0 + dx / 2}, {"y", y0 + dy / 2}});
    app.ok({{"op", "touch"}, {"phase", "ended"}, {"x", x0 + dx}, {"y", y0 + dy}});
}

TEST(CardHand, ADragTurnsTheHandATapDoesNotAndTheResetTurnsItBack) {
    qtest::DriverProcess app;
    openCard(app, "letters", "scr_quindle_list", "m");
    json picture = only(app, "card_picture");
    EXPECT_EQ(picture["kind"], "canvas");
    EXPECT_EQ(picture["subject"], "hand m");
    EXPECT_FLOAT_EQ(picture["w"].get<float>(), 250);
    EXPECT_FALSE(app.has({{"name", "turn_reset"}})) << "nothing to turn back yet";
    const float x = picture["x"], y = picture["y"];
    const long long first = paintedVersion(app);
    EXPECT_EQ(paintedVersion(app), first) << "unchanged: not painted again";

    app.tapName("card_picture");
    EXPECT_EQ(sceneState(app)["hand_turn"], json({0.0, 0.0}));
    EXPECT_EQ(app.scene(), "scr_quindle_content");

    drag(app, x, y, 50, -10);
    const json turn = sceneState(app)["hand_turn"];
    EXPECT_NEAR(turn[0].get<float>(), 45, 0.01);
    EXPECT_NEAR(turn[1].get<float>(), -9, 0.01);
    EXPECT_GT(paintedVersion(app), first);
    ASSERT_TRUE(app.has({{"name", "turn_reset"}}));

    // Stepping on keeps the turn, to see the next sign from the same side.
    app.tapName("right_arrow");
    EXPECT_EQ(only(app, "card_picture")["subject"], "hand n");
    EXPECT_EQ(sceneState(app)["hand_turn"], turn);
    EXPECT_TRUE(app.has({{"name", "turn_reset"}}));

    // A drag that begins off the hand turns nothing.
    drag(app, 20, 40, 100, 0);
    EXPECT_EQ(sceneState(app)["hand_turn"], turn);

    app.events();
    app.tapName("turn_reset");
    EXPECT_EQ(sceneState(app)["hand_turn"], json({0.0, 0.0}));
    EXPECT_FALSE(app.has({{"name", "turn_reset"}}));
    EXPECT_EQ(sounds(app), std::vector<std::string>{"music/drop1.mp3"});
}

TEST(CardHand, JZAndTenPlayTheirMovementInALoopAndStillSignsStayStill) {
    struct Case {
        const char* menuButton;
        const char* list;
        const char* item;
        bool moves;
    } cases[] = {
        {"letters", "scr_quindle_list", "j", true},          {"letters", "scr_quindle_list", "z", true},
        {"numbers", "scr_quindle_list_numbers", "10", true}, {"letters", "scr_quindle_list", "a", false},
        {"numbers", "scr_quindle_list_numbers", "6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        qtest::DriverProcess app;
        openCard(app, c.menuButton, c.list, c.item);
        EXPECT_EQ(sceneState(app)["hand_moving"], c.moves);
        long long last = paintedVersion(app);
        int repainted = 0;
        // Over three loops of any movement, looked at every quarter second.
        for (int k = 0; k < 24; ++k) {
            app.advance(250);
            long long v = paintedVersion(app);
            repainted += v != last;
            last = v;
        }
        if (c.moves) {
            EXPECT_GT(repainted, 8);
            EXPECT_LT(repainted, 24) << "the loop holds its start and end a moment";
        } else {
            EXPECT_EQ(repainted, 0);
        }
    }
}

TEST(CardHand, TheNeighboursAreBuiltAheadAndLeavingTheCardStopsTheBuild) {
    qtest::DriverProcess app;
    openCard(app, "letters", "scr_quindle_list", "a");
    EXPECT_FALSE(sceneState(app)["hand_preparing"]) << "nothing before the hand is first painted";
    paintedVersion(app);
    EXPECT_TRUE(sceneState(app)["hand_preparing"]) << "B's and Z's hands, behind A's";
    // Leaving while they are built: the build stops with the card and the app goes on.
    app.tapName("home");
    app.advance(1000);
    app.events();
    EXPECT_EQ(app.scene(), "scr_quindle_list");
    app.tapName("tile_b");
    app.advance(300);
    EXPECT_EQ(only(app, "card_picture")["subject"], "hand b");
    EXPECT_GT(paintedVersion(app), 0);
    // The builds ahead end by themselves (in real time, not the app's clock).
    for (int tries = 0; tries < 600 && sceneState(app)["hand_preparing"] == true; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(sceneState(app)["hand_preparing"]);
    app.tapName("right_arrow");
    EXPECT_EQ(only(app, "card_picture")["subject"], "hand c");
}

}  // namespace
