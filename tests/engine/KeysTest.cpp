// The keyboard: which binding a key reaches, what the GUI kit's modal layer takes first, full
// screen; and the window's size on the desktops people have.
#include <string>
#include <vector>

#include "engine/ui/Gui.h"
#include "tests/engine/EngineFixture.h"

namespace {

using KeysTest = qtest::EngineFixture;
using eng::Key;

TEST_F(KeysTest, AKeyReachesTheLatestBindingWhoseOwnerCouldBeTapped) {
    std::vector<std::string> got;
    eng::Stage& stage = engine->stage();
    auto* sceneA = stage.scenes().add<eng::Group>();
    auto* sceneB = stage.scenes().add<eng::Group>();
    auto* a = sceneA->add<eng::Rect>(10, 10);
    auto* b = sceneB->add<eng::Rect>(10, 10);
    stage.bindKey(*a, Key::Escape, [&] { got.push_back("a"); });
    stage.bindKey(*b, Key::Escape, [&] { got.push_back("b"); });
    stage.bindKey(*a, Key::Left, [&] { got.push_back("a-left"); });

    auto press = [&](Key k) {
        got.clear();
        const bool taken = engine->pressKey(k);
        EXPECT_EQ(taken, !got.empty());
        return got;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(press(Key::Escape), V{"b"});
    EXPECT_EQ(press(Key::Left), V{"a-left"});
    EXPECT_EQ(press(Key::Right), V{});
    // A scene that is leaving (untouchable), hidden, or gone hears nothing; the one below does.
    sceneB->touchable = false;
    EXPECT_EQ(press(Key::Escape), V{"a"});
    sceneB->touchable = true;
    sceneB->visible = false;
    EXPECT_EQ(press(Key::Escape), V{"a"});
    sceneB->visible = true;
    b->removeSelf();
    EXPECT_EQ(press(Key::Escape), V{"a"});
    sceneA->visible = false;
    EXPECT_EQ(press(Key::Escape), V{});
}

TEST_F(KeysTest, AnOpenMessageBoxTakesEveryKeyAndEnterOrEscapeClosesIt) {
    int escapes = 0;
    auto* owner = engine->stage().scenes().add<eng::Rect>(10, 10);
    engine->stage().bindKey(*owner, Key::Escape, [&] { ++escapes; });
    for (Key close : {Key::Enter, Key::Escape}) {
        engine->gui().alert({});
        ASSERT_TRUE(engine->gui().alertOpen());
        EXPECT_TRUE(engine->pressKey(Key::Left));
        EXPECT_TRUE(engine->gui().alertOpen());
        EXPECT_TRUE(engine->pressKey(close));
        EXPECT_FALSE(engine->gui().alertOpen());
    }
    EXPECT_EQ(escapes, 0);  // the screen under the box never heard a key
    engine->pressKey(Key::Escape);
    EXPECT_EQ(escapes, 1);
}

TEST_F(KeysTest, F11SwitchesFullScreenBackAndForth) {
    ASSERT_FALSE(renderer->fullScreen());
    EXPECT_TRUE(engine->pressKey(Key::FullScreen));
    EXPECT_TRUE(renderer->fullScreen());
    engine->pressKey(Key::FullScreen);
    EXPECT_FALSE(renderer->fullScreen());
}

TEST(WindowSize, TheScreensShapeAtTheLargestSizeTheDesktopHasRoomFor) {
    struct Case {
        int shapeW, shapeH, usableW, usableH, w, h;
    } cases[] = {
        {640, 1024, 1366, 768, 450, 720},      // the laptop: 720 of its 768 rows, the rest for the frame
        {640, 1024, 1366, 740, 432, 692},      // the same with a panel at the bottom
        {640, 1024, 1920, 1080, 645, 1032},    // full HD grows the window past the device's size
        {640, 1024, 800, 600, 345, 552},       // a small old screen
        {640, 1024, 768, 1366, 752, 1203},     // portrait: the width is what runs out
        {1080, 1920, 1080, 1920, 1053, 1872},  // a phone's shape on its own portrait screen
        {768, 1024, 1366, 768, 540, 720},      // the iPad's 3:4
        {640, 1024, 0, 0, 640, 1024},          // no usable area known: the screen's own size
        {640, 1024, 10, 10, 1, 1},             // a desktop smaller than the frame still gets a window
    };
    for (const Case& c : cases) {
        const eng::WindowSize s = eng::windowSizeFor(c.shapeW, c.shapeH, c.usableW, c.usableH, 16, 48);
        EXPECT_EQ(s.w, c.w) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(s.h, c.h) << c.usableW << "x" << c.usableH;
        if (c.usableW > 16 + 1) {
            EXPECT_LE(s.w, c.usableW - 16);
            EXPECT_LE(s.h, c.usableH - 48);
        }
    }
}

}  // namespace
