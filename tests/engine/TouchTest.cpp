// Touch dispatch: hit-testing through scale and rotation, consumption, focus, buttons.
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "tests/engine/EngineFixture.h"

namespace {

using TouchTest = qtest::EngineFixture;
using eng::TouchPhase;

TEST_F(TouchTest, TouchesGoTopDownUntilOneConsumes) {
    std::vector<std::string> got;
    auto& root = engine->stage().scenes();
    auto add = [&](const std::string& n, bool consume) {
        auto* r = root.add<eng::Rect>(100, 100);
        r->x = r->y = 100;
        r->setTouchHandler([&, n, consume](const eng::TouchEvent& e) {
            if (e.phase == TouchPhase::Began) got.push_back(n);
            return consume;
        });
        return r;
    };
    add("bottom", true);
    add("middle", false);
    auto* top = add("top", false);
    engine->stage().touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(got, (std::vector<std::string>{"top", "middle", "bottom"}));

    // Hidden objects take nothing, unless they are made hit-testable.
    got.clear();
    top->visible = false;
    engine->stage().touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(got, (std::vector<std::string>{"middle", "bottom"}));
    got.clear();
    top->hitTestable = true;
    engine->stage().touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(got.front(), "top");
}

TEST_F(TouchTest, HitTestingHonoursScaleRotationAndAnchor) {
    auto* g = engine->stage().scenes().add<eng::Group>();
    g->x = 160;
    g->y = 200;
    g->rotation = 90;
    g->setScale(2);
    auto* r = g->add<eng::Rect>(40, 10);  // 80 x 20 after scaling, then turned upright
    r->anchorX = 0;                       // it extends from the group's origin
    bool hit = false;
    r->setTouchHandler([&](const eng::TouchEvent&) { return hit = true; });
    struct Case {
        float x, y;
        bool expect;
    } cases[] = {{160, 210, true},  {160, 275, true}, {160, 190, false},
                 {200, 220, false}, {165, 230, true}, {175, 230, false}};
    for (auto c : cases) {
        hit = false;
        engine->stage().touch(TouchPhase::Began, c.x, c.y);
        EXPECT_EQ(hit, c.expect) << c.x << "," << c.y;
    }
}

TEST_F(TouchTest, FocusSendsEveryLaterEventToTheHolder) {
    auto& root = engine->stage().scenes();
    auto* panel = root.add<eng::Rect>(100, 100);
    panel->x = panel->y = 100;
    auto* other = root.add<eng::Rect>(100, 100);
    other->x = other->y = 300;
    std::vector<std::string> got;
    panel->setTouchHandler([&](const eng::TouchEvent& e) {
        if (e.phase == TouchPhase::Began) engine->stage().setFocus(panel);
        got.push_back("panel");
        return true;
    });
    other->setTouchHandler([&](const eng::TouchEvent&) {
        got.push_back("other");
        return true;
    });
    engine->stage().touch(TouchPhase::Began, 100, 100);
    engine->stage().touch(TouchPhase::Moved, 300, 300);
    engine->stage().touch(TouchPhase::Ended, 300, 300);
    EXPECT_EQ(got, (std::vector<std::string>{"panel", "panel", "panel"}));
    // The next touch is free again.
    engine->stage().touch(TouchPhase::Began, 300, 300);
    EXPECT_EQ(got.back(), "other");
}

TEST_F(TouchTest, AButtonActsOnlyWhenTheTouchEndsOverIt) {
    writePicture("b.png", 50, 50, 0xff00ff00);
    writePicture("b_ovr.png", 50, 50, 0xffff0000);
    int released = 0;
    eng::ButtonOptions o;
    o.name = "ok";
    o.defaultFile = "b.png";
    o.overFile = "b_ovr.png";
    o.width = o.height = 50;
    o.onRelease = [&](const eng::TouchEvent&) { ++released; };
    auto* b = engine->stage().scenes().add<eng::Button>(engine->stage(), o);
    b->x = b->y = 100;
    engine->stage().touch(TouchPhase::Began, 100, 100);
    EXPECT_TRUE(b->pressed());
    engine->stage().touch(TouchPhase::Moved, 200, 200);  // slid off: normal look, no action
    EXPECT_FALSE(b->pressed());
    engine->stage().touch(TouchPhase::Ended, 200, 200);
    EXPECT_EQ(released, 0);
    engine->stage().touch(TouchPhase::Began, 100, 100);
    engine->stage().touch(TouchPhase::Ended, 110, 90);
    EXPECT_EQ(released, 1);
    // A touch that began elsewhere and ends on it does nothing.
    engine->stage().touch(TouchPhase::Began, 300, 300);
    engine->stage().touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(released, 1);
}

}  // namespace
