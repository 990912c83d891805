// Keyboard focus: Tab and the arrows through the controls on screen in reading order, Enter or
// Space pressing the one in focus as a tap would, the ring that shows it, what is out of reach,
// and typing that opens the screen's answer field.
#include <string>
#include <vector>

#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/EngineFixture.h"

namespace {

using FocusTest = qtest::EngineFixture;
using eng::Key;

// A control as the widgets make one: a shape that takes focus and acts when a touch ends on it.
eng::Rect* control(eng::Group& g, const std::string& name, float x, float y, std::vector<std::string>& pressed) {
    auto* r = g.add<eng::Rect>(60, 30);
    r->name = name;
    r->x = x, r->y = y;
    r->takesFocus = true;
    r->setTouchHandler([r, &pressed](const eng::TouchEvent& e) {
        if (e.phase == eng::TouchPhase::Ended && r->hit(e.x, e.y)) pressed.push_back(r->name);
        return true;
    });
    return r;
}

struct Ring {
    bool shown;
    float x, y;
};

Ring ring(eng::Engine& e) {
    eng::Group& layer = *static_cast<eng::Group*>(e.stage().root().child(e.stage().root().numChildren() - 1));
    eng::Object* r = layer.child(0);
    return {r->worldVisible(), r->x, r->y};
}

TEST_F(FocusTest, TabAndTheArrowsGoThroughTheControlsInReadingOrder) {
    std::vector<std::string> pressed;
    eng::Group& screen = *engine->stage().scenes().add<eng::Group>();
    // Two rows, the second a little out of line (rows are read as a person reads them), and a
    // shape that takes touches but is no control.
    control(screen, "b", 200, 100, pressed);
    control(screen, "a", 80, 102, pressed);
    control(screen, "c", 140, 200, pressed);
    screen.add<eng::Rect>(300, 20)->setTouchHandler([](const eng::TouchEvent&) { return true; });
    auto focused = [&] {
        const Ring r = ring(*engine);
        for (eng::Object* o : engine->stage().keyFocus().controls())
            if (r.shown && o->x == r.x && o->y == r.y) return o->name;
        return std::string(r.shown ? "?" : "-");
    };
    EXPECT_EQ(focused(), "-");  // no ring until the keyboard moves
    const struct {
        Key key;
        const char* then;
    } steps[] = {
        {Key::Tab, "a"},   {Key::Tab, "b"},   {Key::Tab, "c"},  {Key::Tab, "a"},   {Key::BackTab, "c"}, {Key::Up, "a"},
        {Key::Right, "b"}, {Key::Right, "b"}, {Key::Down, "c"}, {Key::Right, "b"}, {Key::Left, "a"},    {Key::Tab, "b"},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(engine->pressKey(s.key));
        EXPECT_EQ(focused(), s.then) << int(s.key);
    }
    // Enter and Space press it as a tap does; a touch elsewhere hides the ring, and Enter then
    // presses nothing.
    engine->pressKey(Key::Enter);
    engine->pressKey(Key::Space);
    EXPECT_EQ(pressed, (std::vector<std::string>{"b", "b"}));
    engine->stage().touch(eng::TouchPhase::Began, 5, 500);
    engine->stage().touch(eng::TouchPhase::Ended, 5, 500);
    EXPECT_EQ(focused(), "-");
    EXPECT_FALSE(engine->pressKey(Key::Enter));
    EXPECT_EQ(pressed.size(), 2u);
    // The next move shows it again where it was.
    engine->pressKey(Key::Down);
    EXPECT_EQ(focused(), "b");
}

TEST_F(FocusTest, WhatIsCoveredHiddenOrLeavingIsOutOfReach) {
    std::vector<std::string> pressed;
    eng::Stage& stage = engine->stage();
    eng::Group& leaving = *stage.scenes().add<eng::Group>();
    control(leaving, "gone", 50, 50, pressed);
    leaving.touchable = false;
    eng::Group& screen = *stage.scenes().add<eng::Group>();
    control(screen, "under", 100, 100, pressed);
    auto* hidden = control(screen, "hidden", 100, 200, pressed);
    hidden->visible = false;
    auto* shown = control(screen, "shown", 100, 300, pressed);
    // A sheet over the first control takes its touches, as a dimmed panel does.
    auto* sheet = screen.add<eng::Rect>(200, 100);
    sheet->x = 100, sheet->y = 100;
    sheet->setTouchHandler([](const eng::TouchEvent&) { return true; });
    std::vector<std::string> names;
    for (eng::Object* o : stage.keyFocus().controls()) names.push_back(o->name);
    EXPECT_EQ(names, std::vector<std::string>{"shown"});
    // The control in focus going away takes the ring with it.
    engine->pressKey(Key::Tab);
    EXPECT_TRUE(ring(*engine).shown);
    shown->removeSelf();
    engine->safePoint();
    EXPECT_FALSE(ring(*engine).shown);
    EXPECT_FALSE(engine->pressKey(Key::Enter));
    EXPECT_TRUE(pressed.empty());
}

// A game puts new answer buttons where the old ones stood: the focus stays in its place; another
// screen's control at that place does not take it.
TEST_F(FocusTest, TheControlPutInThePlaceOfTheOneInFocusTakesTheFocus) {
    std::vector<std::string> pressed;
    eng::Stage& stage = engine->stage();
    eng::Group& screen = *stage.scenes().add<eng::Group>();
    eng::Group* answers = screen.add<eng::Group>();
    control(*answers, "first", 50, 100, pressed);
    control(*answers, "second", 150, 100, pressed);
    engine->pressKey(Key::Tab);
    engine->pressKey(Key::Right);
    answers->clear();  // the next question, in one step
    control(*answers, "new first", 50, 100, pressed);
    control(*answers, "new second", 150, 100, pressed);
    engine->safePoint();
    EXPECT_TRUE(ring(*engine).shown);
    EXPECT_EQ(ring(*engine).x, 150);
    engine->pressKey(Key::Enter);
    // Later, with a pause between (the mark fading): the key finds it.
    answers->clear();
    engine->safePoint();
    EXPECT_FALSE(ring(*engine).shown);
    control(*answers, "third second", 150, 100, pressed);
    engine->pressKey(Key::Space);
    EXPECT_EQ(pressed, (std::vector<std::string>{"new second", "third second"}));
    // A screen that replaces this one inherits nothing.
    screen.removeSelf();
    engine->safePoint();
    control(*stage.scenes().add<eng::Group>(), "elsewhere", 150, 100, pressed);
    EXPECT_FALSE(engine->pressKey(Key::Enter));
    EXPECT_EQ(pressed.size(), 2u);
}

TEST_F(FocusTest, AControlsOwnKeysGoToItWhileInFocus) {
    std::vector<std::string> pressed;
    eng::Group& screen = *engine->stage().scenes().add<eng::Group>();
    auto* slider = control(screen, "slider", 100, 100, pressed);
    control(screen, "other", 200, 100, pressed);
    int value = 3;
    engine->stage().keyFocus().setOwnKeys(*slider, [&](Key k) {
        if (k != Key::Left && k != Key::Right) return false;
        value += k == Key::Right ? 1 : -1;
        return true;
    });
    engine->pressKey(Key::Tab);
    engine->pressKey(Key::Right);
    engine->pressKey(Key::Right);
    engine->pressKey(Key::Left);
    EXPECT_EQ(value, 4);
    engine->pressKey(Key::Tab);  // Tab still moves on, and the arrows move again
    engine->pressKey(Key::Left);
    EXPECT_EQ(value, 4);
    engine->pressKey(Key::Enter);
    EXPECT_EQ(pressed, std::vector<std::string>{"slider"});
}

TEST_F(FocusTest, TypingOpensTheFieldThatAsksForItAndEscapeLeavesItUnconfirmed) {
    eng::Group& screen = *engine->stage().scenes().add<eng::Group>();
    int entered = 0;
    eng::TextFieldOptions plain;
    plain.name = "plain";
    auto* other = screen.add<eng::TextField>(engine->gui(), plain);
    other->y = 50;
    EXPECT_FALSE(engine->typeText("a"));  // a field that does not ask for typing stays shut
    eng::TextFieldOptions o;
    o.name = "answer";
    o.typingOpens = true;
    o.onEnter = [&](const std::string&) { ++entered; };
    auto* field = screen.add<eng::TextField>(engine->gui(), o);
    field->y = 100;
    EXPECT_TRUE(engine->typeText("c"));
    EXPECT_EQ(engine->gui().editing(), field);
    engine->typeText("at");
    EXPECT_EQ(field->text(), "cat");
    engine->pressKey(Key::Escape);
    EXPECT_EQ(engine->gui().editing(), nullptr);
    EXPECT_EQ(entered, 0);
    EXPECT_EQ(field->text(), "cat");
    engine->typeText("s");  // typing again opens it again
    engine->pressKey(Key::Enter);
    EXPECT_EQ(field->text(), "cats");
    EXPECT_EQ(entered, 1);
    // An open message box takes the typing: nothing opens under it.
    engine->gui().alert({});
    EXPECT_FALSE(engine->typeText("x"));
    EXPECT_EQ(field->text(), "cats");
}

}  // namespace
