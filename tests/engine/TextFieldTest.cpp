// The text-editing overlay and the field it edits go away in either order without touching the
// one already gone: when a screen removes its field, and when the engine closes mid-edit.
#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/EngineFixture.h"

namespace {

using TextFieldTest = qtest::EngineFixture;

eng::TextField* editedField(eng::Engine& engine) {
    eng::TextFieldOptions o;
    o.name = "name";
    o.text = "Ann";
    auto* field = engine.stage().scenes().add<eng::TextField>(engine.gui(), o);
    engine.gui().beginEdit(*field);
    engine.gui().typeText("a");
    return field;
}

TEST_F(TextFieldTest, RemovingTheEditedFieldClosesTheOverlay) {
    auto* field = editedField(*engine);
    ASSERT_EQ(engine->gui().editing(), field);
    field->removeSelf();
    advance(20);
    EXPECT_EQ(engine->gui().editing(), nullptr);
    EXPECT_EQ(engine->stage().gui().numChildren(), 0u);
}

TEST_F(TextFieldTest, AnEngineClosedMidEditFreesOverlayThenField) {
    editedField(*engine);
    // The stage frees the overlay's layer before the scenes' field; the sanitizers catch any use
    // of the freed overlay.
    engine.reset();
    SUCCEED();
}

}  // namespace
