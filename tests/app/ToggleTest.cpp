// The toggle: its starting state, a flip at touch-down that lets the touch go on, setState's
// callback rule, the text form's touch area and the choice of element for each state.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdexcept>

#include "engine/input/Stage.h"
#include "engine/render/Renderer.h"
#include "scenes/Toggle.h"

namespace {

using nlohmann::json;
using quindle::Toggle;
using quindle::ToggleOptions;

class ToggleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The renderer measures pictures and texts.
        renderer = eng::Renderer::createOffscreen(320, 480);
        renderer->setFolders(QUINDLE_ASSETS, QUINDLE_ASSETS);
        eng::FontSet f;
        f.defaultFile = QUINDLE_ASSETS "/fonts/bold.ttf";
        renderer->setFonts(f);
        renderer->setDensity(1);
    }
    Toggle* place(ToggleOptions o) {
        o.callback = [this](Toggle& t) { calls.push_back(t.state); };
        auto t = quindle::newToggle(&o);
        t->x = 100;
        t->y = 100;
        return static_cast<Toggle*>(stage.root().insert(std::move(t)));
    }
    static ToggleOptions pictures() {
        ToggleOptions o;
        o.on = "images/sound_on.png";
        o.off = "images/sound_off.png";
        o.onWidth = o.onHeight = o.offWidth = o.offHeight = 56;
        return o;
    }
    std::unique_ptr<eng::Renderer> renderer;
    eng::Stage stage;
    std::vector<bool> calls;
};

TEST_F(ToggleTest, StartsOnUnlessToldFalse) {
    const std::pair<json, bool> cases[] = {{json(), true}, {true, true},  {false, false}, {"false", false},
                                           {"true", true}, {"off", true}, {0, true}};
    for (auto& [state, on] : cases) {
        ToggleOptions o = pictures();
        o.state = state;
        Toggle* t = place(o);
        EXPECT_EQ(t->state, on) << state.dump();
        EXPECT_EQ(t->onElement()->visible, on);
        EXPECT_EQ(t->offElement()->visible, !on);
        t->removeSelf();
    }
    EXPECT_TRUE(calls.empty());  // no callback at creation
    EXPECT_THROW(
        {
            try {
                quindle::newToggle(nullptr);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "You must supply parameters to make a new Toggle");
                throw;
            }
        },
        std::invalid_argument);
}

TEST_F(ToggleTest, FlipsOnceAtTouchDownAndLetsTheTouchGoOn) {
    std::vector<eng::TouchPhase> below;
    auto* under = stage.root().add<eng::Rect>(300, 300);
    under->x = under->y = 100;
    under->setTouchHandler([&](const eng::TouchEvent& e) {
        below.push_back(e.phase);
        return true;
    });
    Toggle* t = place(pictures());
    stage.touch(eng::TouchPhase::Began, 100, 100);
    EXPECT_FALSE(t->state);
    EXPECT_FALSE(t->onElement()->visible);
    EXPECT_TRUE(t->offElement()->visible);
    stage.touch(eng::TouchPhase::Moved, 105, 100);
    stage.touch(eng::TouchPhase::Moved, 100, 100);
    stage.touch(eng::TouchPhase::Ended, 100, 100);
    EXPECT_FALSE(t->state);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_EQ(below.size(), 4u);  // every phase reached what lies below
    stage.touch(eng::TouchPhase::Began, 100, 100);
    EXPECT_TRUE(t->state);
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(ToggleTest, SetStateCallsBackOnlyWhenAskedEvenWithoutAChange) {
    Toggle* t = place(pictures());
    t->setState(false, false);
    EXPECT_FALSE(t->state);
    EXPECT_TRUE(t->offElement()->visible);
    EXPECT_TRUE(calls.empty());
    t->setState("false", true);
    EXPECT_EQ(calls, std::vector<bool>{false});
    t->setState("yes", true);
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(ToggleTest, ATextToggleTakesTouchesOnlyInItsLoweredArea) {
    ToggleOptions o;
    o.onText = "MUSIC ON";
    o.offText = "OFF";
    o.textSize = 30;
    Toggle* t = place(o);
    auto* text = t->onElement();
    ASSERT_EQ(text->kind(), eng::Kind::Text);
    ASSERT_GT(text->height(), 10);
    eng::Rect* area = t->onArea();
    EXPECT_FLOAT_EQ(area->width(), text->width() * 1.25f);
    EXPECT_FLOAT_EQ(area->height(), text->height() * 0.6f);
    const float taller = std::max(area->height(), t->offArea()->height());
    EXPECT_FLOAT_EQ(area->y, 0.2f * taller);
    EXPECT_FLOAT_EQ(t->offArea()->y, 0.2f * taller);

    // The top of the letters lies above the area: no flip.
    stage.touch(eng::TouchPhase::Began, 100, 100 - text->height() * 0.45f);
    stage.touch(eng::TouchPhase::Ended, 100, 100 - text->height() * 0.45f);
    EXPECT_TRUE(t->state);
    // Where both areas overlap, one flip.
    stage.touch(eng::TouchPhase::Began, 100, 100 + 0.2f * taller);
    EXPECT_FALSE(t->state);
    // Beyond the text's width but inside the wider area.
    stage.touch(eng::TouchPhase::Began, 100 + text->width() * 0.6f, 100 + 0.2f * taller);
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(ToggleTest, EachStateDrawsAPictureOrItsText) {
    Toggle* both = place(pictures());
    EXPECT_EQ(both->onElement()->kind(), eng::Kind::Image);
    EXPECT_EQ(both->offElement()->kind(), eng::Kind::Image);
    EXPECT_EQ(both->onArea(), nullptr);

    ToggleOptions o;
    o.onText = "ON";
    o.textColorOn = eng::Color::rgb(255, 0, 0);
    o.off = "images/sound_off.png";
    Toggle* mixed = place(o);
    ASSERT_EQ(mixed->onElement()->kind(), eng::Kind::Text);
    EXPECT_FLOAT_EQ(static_cast<eng::Text*>(mixed->onElement())->color.r, 1.0f);
    ASSERT_EQ(mixed->offElement()->kind(), eng::Kind::Image);
    float w = 0, h = 0;
    ASSERT_TRUE(eng::metrics()->imageSize("images/sound_off.png", eng::ImageSource::Resources, w, h));
    EXPECT_FLOAT_EQ(mixed->offElement()->width(), w);  // its own size

    ToggleOptions colours;
    colours.onText = "ON";
    colours.offText = "OFF";
    colours.textColorOn = eng::Color::rgb(0, 255, 0);
    Toggle* c = place(colours);
    EXPECT_FLOAT_EQ(static_cast<eng::Text*>(c->offElement())->color.g, 1.0f);  // the on colour
    EXPECT_FLOAT_EQ(static_cast<eng::Text*>(c->offElement())->color.r, 0.0f);
}

}  // namespace

// Drawn as a switch: the knob stands at the end of the state, a touch on the track flips the
// control once, and the texts' areas still flip it as before.
TEST_F(ToggleTest, AsASwitchTheKnobShowsTheStateAndTheTrackFlipsIt) {
    ToggleOptions o;
    o.onText = "Autoplay on";
    o.offText = "Autoplay off";
    o.textSize = 14;
    o.state = false;
    Toggle* t = place(o);
    const float reach = t->drawAsSwitch(18);
    eng::Rect* track = t->switchTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(t->x + track->x - track->width() / 2, t->x - reach, 0.01);
    EXPECT_LT(track->x + track->width() / 2, -t->offElement()->width() / 2);  // beside the text
    auto knobX = [&] {
        for (size_t i = 0; i < t->numChildren(); ++i)
            if (t->child(i)->kind() == eng::Kind::Rect && t->child(i) != track && !t->child(i)->hitTestable)
                return t->child(i)->x;
        return 0.0f;
    };
    EXPECT_LT(knobX(), track->x);
    auto tap = [&](float x, float y) {
        stage.touch(eng::TouchPhase::Began, x, y);
        stage.touch(eng::TouchPhase::Ended, x, y);
    };
    tap(t->x + track->x, t->y);
    EXPECT_TRUE(t->state);
    EXPECT_GT(knobX(), track->x);
    tap(t->x + 2, t->y + 2);  // on the text, as before
    EXPECT_FALSE(t->state);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(track->takesFocus);
}
