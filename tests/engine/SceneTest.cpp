// Scene steps in their order for go, keep and remove, with and without transitions; requests
// made inside handlers; tasks of a removed scene.
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "tests/engine/EngineFixture.h"

namespace {

std::vector<std::string> steps;

class Recorder : public eng::Scene {
public:
    void create() override { steps.push_back(name() + ":create"); }
    void show(eng::Phase p) override { steps.push_back(name() + (p == eng::Phase::Will ? ":show-will" : ":show-did")); }
    void hide(eng::Phase p) override { steps.push_back(name() + (p == eng::Phase::Will ? ":hide-will" : ":hide-did")); }
    void destroy() override { steps.push_back(name() + ":destroy"); }
};

class SceneTest : public qtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        steps.clear();
        for (const char* n : {"a", "b", "c"}) engine->director().define(n, [] { return std::make_unique<Recorder>(); });
    }
    void go(const std::string& n, eng::Effect e = eng::Effect::None, double ms = 0) {
        engine->director().gotoScene(n, e, ms);
        engine->safePoint();
    }
};

using V = std::vector<std::string>;

TEST_F(SceneTest, GoKeepAndRemoveRunTheStepsInOrder) {
    go("a");
    EXPECT_EQ(steps, (V{"a:create", "a:show-will", "a:show-did"}));
    steps.clear();

    // A slide: both "will" steps at once, both "did" steps when it ends.
    go("b", eng::Effect::SlideLeft, 100);
    EXPECT_EQ(steps, (V{"b:create", "a:hide-will", "b:show-will"}));
    advance(50);
    EXPECT_EQ(engine->director().find("b")->view().x, engine->area().width * 0.5f);
    advance(60);
    EXPECT_EQ(steps, (V{"b:create", "a:hide-will", "b:show-will", "a:hide-did", "b:show-did"}));
    EXPECT_FALSE(engine->director().find("a")->view().visible);
    steps.clear();

    // A kept scene only runs show on its return.
    go("a", eng::Effect::CrossFade, 250);
    advance(300);
    EXPECT_EQ(steps, (V{"b:hide-will", "a:show-will", "b:hide-did", "a:show-did"}));
    steps.clear();

    // Go, then remove the scene being left: it is destroyed once the transition is over.
    go("c", eng::Effect::SlideLeft, 100);
    engine->director().removeScene("a");
    engine->safePoint();
    EXPECT_TRUE(engine->director().find("a"));
    advance(120);
    EXPECT_EQ(steps, (V{"c:create", "a:hide-will", "c:show-will", "a:hide-did", "c:show-did", "a:destroy"}));
    EXPECT_FALSE(engine->director().find("a"));
    steps.clear();

    // Its next opening builds it from the beginning.
    go("a");
    EXPECT_EQ(steps.front(), "a:create");
}

TEST_F(SceneTest, AGoToDuringASlideFinishesTheFirstMoveWhole) {
    go("a");
    go("b", eng::Effect::SlideLeft, 100);
    engine->director().removeScene("a");
    engine->safePoint();
    advance(50);
    steps.clear();
    go("c", eng::Effect::SlideLeft, 100);
    // The interrupted move ends with every step it owed, its removal included, before the next.
    EXPECT_EQ(steps, (V{"a:hide-did", "b:show-did", "a:destroy", "c:create", "b:hide-will", "c:show-will"}));
    advance(120);
    EXPECT_EQ(steps.back(), "c:show-did");
    EXPECT_FALSE(engine->director().find("a"));
    EXPECT_FALSE(engine->director().find("b")->view().visible);
    EXPECT_EQ(engine->director().find("b")->view().x, 0);
}

TEST_F(SceneTest, ASceneThatIsLeavingTakesNoTouches) {
    go("a");
    int touches = 0, cancels = 0;
    auto* rect = engine->director().current()->view().add<eng::Rect>(1000, 1000);
    rect->x = rect->y = 100;
    rect->setTouchHandler([&](const eng::TouchEvent& e) {
        ++touches;
        if (e.phase == eng::TouchPhase::Began) engine->stage().setFocus(rect);
        if (e.phase == eng::TouchPhase::Cancelled) ++cancels;
        return true;
    });
    // A finger down when the slide starts is let go of; the rest of that touch goes nowhere.
    engine->stage().touch(eng::TouchPhase::Began, 100, 100);
    go("b", eng::Effect::SlideLeft, 100);
    engine->stage().touch(eng::TouchPhase::Moved, 100, 100);
    engine->stage().touch(eng::TouchPhase::Ended, 100, 100);
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(cancels, 1);
    // A tap during the slide, where the leaving scene still shows, reaches nothing of it.
    advance(30);
    engine->stage().touch(eng::TouchPhase::Began, 10, 100);
    engine->stage().touch(eng::TouchPhase::Ended, 10, 100);
    EXPECT_EQ(touches, 2);
    // Back on screen, it takes touches again.
    advance(100);
    go("a");
    engine->stage().touch(eng::TouchPhase::Began, 100, 100);
    engine->stage().touch(eng::TouchPhase::Ended, 100, 100);
    EXPECT_EQ(touches, 4);
}

TEST_F(SceneTest, ARequestInsideAHandlerWaitsForTheHandlerToReturn) {
    go("a");
    eng::Scene* a = engine->director().current();
    bool stillCurrent = false;
    eng::ButtonOptions o;
    o.name = "go";
    o.onRelease = [&](const eng::TouchEvent&) {
        engine->director().gotoScene("b");
        engine->director().removeScene("a");
        // The scene and its objects are still whole while the handler runs.
        stillCurrent = engine->director().current() == a && a->view().numChildren() == 1;
    };
    auto* rect = a->view().add<eng::Rect>(100, 100);
    rect->x = rect->y = 100;
    rect->setTouchHandler([&](const eng::TouchEvent& e) {
        if (e.phase == eng::TouchPhase::Ended) o.onRelease(e);
        return true;
    });
    engine->stage().touch(eng::TouchPhase::Began, 100, 100);
    engine->stage().touch(eng::TouchPhase::Ended, 100, 100);
    EXPECT_TRUE(stillCurrent);
    EXPECT_EQ(engine->director().currentName(), "b");
    EXPECT_FALSE(engine->director().find("a"));
    EXPECT_EQ(steps.back(), "a:destroy");
}

TEST_F(SceneTest, NothingARemovedSceneScheduledFiresAfterwards) {
    go("a");
    eng::Scene* a = engine->director().current();
    int fired = 0;
    auto* img = a->view().add<eng::Rect>(10, 10);
    a->tasks().hold(engine->every(100, [&] { ++fired; }));
    a->tasks().hold(engine->tween(img, eng::TweenTo{0.0f, {}, {}}, 500, 0, [&] { ++fired; }));
    a->tasks().hold(engine->scheduler().onFrame([&](double) { ++fired; }));
    go("b");
    engine->director().removeScene("a");
    engine->safePoint();
    int before = fired;
    advance(1000);
    EXPECT_EQ(fired, before);
}

TEST_F(SceneTest, OverlaysStayPutDuringTransitionsAndHideWithTheirScene) {
    go("a");
    go("b");
    eng::Scene* b = engine->director().current();
    auto& layer = b->overlay("card");
    layer.add<eng::Rect>(10, 10);
    go("a", eng::Effect::SlideLeft, 100);
    advance(50);
    EXPECT_EQ(layer.x, 0);
    EXPECT_TRUE(layer.visible);
    advance(60);
    EXPECT_FALSE(layer.visible);
}

}  // namespace
