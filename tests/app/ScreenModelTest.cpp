// A screen built on a model of its own, as a test builds one: it reads and changes only that
// model, never the app's, and leaves once however often its way out is taken.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/Scene.h"
#include "model/Model.h"
#include "scenes/SceneTable.h"
#include "tests/engine/EngineFixture.h"

namespace {

// Every object under `g` that `pick` takes, depth first.
void collect(eng::Group& g, const std::function<void(eng::Object&)>& pick) {
    for (size_t i = 0; i < g.numChildren(); ++i) {
        eng::Object* o = g.child(i);
        pick(*o);
        if (o->kind() == eng::Kind::Group) collect(static_cast<eng::Group&>(*o), pick);
    }
}

class ScreenModel : public qtest::EngineFixture {
protected:
    void SetUp() override {
        qtest::EngineFixture::SetUp();
        model.engine = engine.get();
        model.fontBold = "Own Font";
        model.lang = "de";
        model.leftHanded = true;
        engine->director().define("scr_quindle_practice", [this] { return quindle::newPractice(model); });
        engine->director().define("scr_main", [this] {
            ++menusBuilt;
            return std::make_unique<eng::Scene>();
        });
        engine->director().gotoScene("scr_quindle_practice");
        advance(100);
    }

    quindle::Model model;
    int menusBuilt = 0;
};

TEST_F(ScreenModel, PracticeReadsOnlyTheModelItIsHanded) {
    eng::Scene* practice = engine->director().current();
    ASSERT_NE(practice, nullptr);
    int ownFont = 0, mirrored = 0;
    collect(practice->view(), [&](eng::Object& o) {
        // The labels' own face ("caption") aside, texts are in this model's font.
        if (o.kind() == eng::Kind::Text && static_cast<eng::Text&>(o).font() != "caption") {
            EXPECT_EQ(static_cast<eng::Text&>(o).font(), "Own Font");
            ++ownFont;
        }
        if (o.kind() == eng::Kind::Image && static_cast<eng::Image&>(o).path().rfind("zorvik/", 0) == 0)
            mirrored += o.xScale == -1;
    });
    EXPECT_GT(ownFont, 0);
    EXPECT_EQ(mirrored, 1) << "the sign shown as this model's left-handed player makes it";
    // The app's own model is untouched by a screen on another.
    EXPECT_FALSE(quindle::appModel().leftHanded);
    EXPECT_EQ(quindle::appModel().fontBold, "");
}

TEST_F(ScreenModel, TheWayHomeIsTakenOnce) {
    eng::Object* home = nullptr;
    collect(engine->director().current()->view(), [&](eng::Object& o) {
        if (o.name == "home" && !home) home = &o;
    });
    ASSERT_NE(home, nullptr);
    for (int i = 0; i < 3; ++i) {
        engine->stage().touch(eng::TouchPhase::Began, home->x, home->y);
        engine->stage().touch(eng::TouchPhase::Ended, home->x, home->y);
    }
    advance(500);
    EXPECT_EQ(engine->director().currentName(), "scr_main");
    EXPECT_EQ(menusBuilt, 1);
    EXPECT_EQ(engine->director().find("scr_quindle_practice"), nullptr) << "the practice is removed once it is left";
}

}  // namespace
