// The sign browser as a child meets it: tiles that speak and open their card, arrows that step
// round the set, home buttons that go one level up.
#include "tests/browser/BrowserFixture.h"

namespace {

using btest::json;
using btest::only;
using btest::sounds;

struct Set {
    const char* menuButton;
    const char* list;
    const char* card;
};
const Set kLetters{"letters", "scr_quindle_list", "scr_quindle_content"};
const Set kNumbers{"numbers", "scr_quindle_list_numbers", "scr_quindle_content_number"};

// Opens the set's list from the menu, taps the item's tile and lets the cross-fade end.
void openCard(qtest::DriverProcess& app, const Set& set, const std::string& item) {
    btest::openFromMenu(app, set.menuButton, set.list);
    app.tapName("tile_" + item);
    app.advance(300);
    ASSERT_EQ(app.scene(), set.card);
    app.events();  // the tile's spoken sound
}

void expectCard(qtest::DriverProcess& app, const std::string& caption, const std::string& item, int imageNo) {
    EXPECT_EQ(only(app, "card_caption")["text"], caption);
    EXPECT_EQ(only(app, "card_picture")["subject"], "hand " + item);
    EXPECT_EQ(btest::sceneState(app)["image_no"], imageNo);
}

TEST(SignBrowser, ArrowsWrapAroundAtBothEndsOfBothSets) {
    // Two steps the same way from an end: across the end, then one plain step on.
    struct Step {
        const char* caption;
        const char* item;
        int imageNo;
    };
    struct Case {
        const Set& set;
        const char* from;
        const char* arrow;
        Step wrapped, next;
    } cases[] = {
        {kLetters, "a", "left_arrow", {"Z z", "z", 26}, {"Y y", "y", 25}},
        {kLetters, "z", "right_arrow", {"A a", "a", 1}, {"B b", "b", 2}},
        {kNumbers, "1", "left_arrow", {"10", "10", 10}, {"9", "9", 9}},
        {kNumbers, "10", "right_arrow", {"1", "1", 1}, {"2", "2", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set.card) + " " + c.from + " " + c.arrow);
        qtest::DriverProcess app;
        openCard(app, c.set, c.from);
        for (const Step& step : {c.wrapped, c.next}) {
            app.tapName(c.arrow);
            app.advance(20);
            expectCard(app, step.caption, step.item, step.imageNo);
            // One picture and one caption, never the one before left underneath.
            EXPECT_EQ(app.findAll({{"name", "card_picture"}}).size(), 1u);
        }
    }
}

TEST(SignBrowser, ATileSpeaksItsOwnSoundAndOpensItsCard) {
    struct Case {
        const Set& set;
        const char* item;
        const char* caption;
        int imageNo;
    } cases[] = {{kLetters, "m", "M m", 13}, {kNumbers, "10", "10", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        qtest::DriverProcess app;
        btest::openFromMenu(app, c.set.menuButton, c.set.list);
        app.tapName(std::string("tile_") + c.item);
        EXPECT_EQ(sounds(app), std::vector<std::string>{std::string("letter_sound/") + c.item + ".mp3"});
        // Half-way through the cross-fade the card stands at full strength over the fading list.
        app.advance(125);
        EXPECT_EQ(app.scene(), c.set.card);
        EXPECT_FLOAT_EQ(only(app, "card_picture")["alpha"].get<float>(), 1.0f);
        EXPECT_FLOAT_EQ(only(app, "card_caption")["alpha"].get<float>(), 1.0f);
        app.advance(200);
        expectCard(app, c.caption, c.item, c.imageNo);
        EXPECT_TRUE(btest::objectsOf(app, c.set.list).empty()) << "the list is removed";
    }
}

TEST(SignBrowser, ArrowsClickAndNeverSpeakAndThePictureDoesNothing) {
    qtest::DriverProcess app;
    openCard(app, kLetters, "c");
    for (const char* arrow : {"right_arrow", "right_arrow", "left_arrow"}) {
        app.tapName(arrow);
        app.advance(20);
    }
    EXPECT_EQ(sounds(app), std::vector<std::string>(3, "music/drop1.mp3"));
    expectCard(app, "D d", "d", 4);
    app.tapName("card_picture");
    app.advance(300);
    EXPECT_TRUE(sounds(app).empty());
    expectCard(app, "D d", "d", 4);
    EXPECT_EQ(app.scene(), "scr_quindle_content");
}

TEST(SignBrowser, HomeOnACardLeadsToItsOwnListAndHomeOnAListToTheMenu) {
    for (const Set* set : {&kLetters, &kNumbers}) {
        SCOPED_TRACE(set->card);
        qtest::DriverProcess app;
        openCard(app, *set, set == &kNumbers ? "2" : "b");
        app.tapName("home");
        // The card's picture layer goes as soon as the card begins to leave.
        EXPECT_TRUE(app.findAll({{"name", "card_picture"}}).empty());
        app.advance(150);
        EXPECT_EQ(app.scene(), set->list);
        EXPECT_EQ(sounds(app), std::vector<std::string>{"music/drop1.mp3"});
        EXPECT_TRUE(btest::objectsOf(app, set->card).empty()) << "the card is removed";
        EXPECT_EQ(btest::sceneState(app)["image_no"], 1) << "a list opened anew starts at 1";
        app.tapName("home");
        app.advance(150);
        EXPECT_EQ(app.scene(), "scr_main");
        EXPECT_EQ(sounds(app), std::vector<std::string>{"music/drop1.mp3"});
        EXPECT_TRUE(btest::objectsOf(app, set->list).empty()) << "the list is removed";
    }
}

TEST(SignBrowser, ASignThatIsOneHandshapeWithAnotherSaysSoOnItsCard) {
    // V and 2, W and 6, F and 9: both ways, and a line for those alone.
    struct Case {
        const Set* set;
        const char* item;
        const char* line;  // "" for none
    } cases[] = {{&kLetters, "v", "Same handshape as 2"}, {&kLetters, "w", "Same handshape as 6"},
                 {&kLetters, "f", "Same handshape as 9"}, {&kLetters, "u", ""},
                 {&kNumbers, "2", "Same handshape as V"}, {&kNumbers, "6", "Same handshape as W"},
                 {&kNumbers, "9", "Same handshape as F"}, {&kNumbers, "3", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        qtest::DriverProcess app;
        openCard(app, *c.set, c.item);
        auto lines = app.findAll({{"name", "card_same_shape"}});
        if (!*c.line) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["text"], c.line);
        // Below the caption, on the screen.
        EXPECT_GT(lines[0]["y"].get<float>(), only(app, "card_caption")["y"].get<float>());
        EXPECT_LE(lines[0]["x"].get<float>() + lines[0]["w"].get<float>() / 2, 320.5f);
    }
}

TEST(SignBrowser, AfterSteppingAndGoingBackANewTileOpensItsOwnItem) {
    qtest::DriverProcess app;
    openCard(app, kLetters, "m");
    for (int i = 0; i < 3; ++i) app.tapName("right_arrow");
    expectCard(app, "P p", "p", 16);
    app.tapName("home");
    app.advance(150);
    app.tapName("tile_b");
    app.advance(300);
    expectCard(app, "B b", "b", 2);

    // The number list, opened after the letters, finds its own item too.
    app.tapName("home");
    app.advance(150);
    app.tapName("home");
    app.advance(150);
    openCard(app, kNumbers, "7");
    expectCard(app, "7", "7", 7);
}

TEST(SignBrowser, ASecondTapWhileATileFadesOutChangesNothing) {
    qtest::DriverProcess app;
    btest::openFromMenu(app, "letters", "scr_quindle_list");
    app.tapName("tile_m");
    app.advance(50);
    app.ok({{"op", "tap"}, {"name", "tile_q"}});
    app.advance(300);
    EXPECT_EQ(sounds(app), std::vector<std::string>{"letter_sound/m.mp3"});
    expectCard(app, "M m", "m", 13);
}

}  // namespace
