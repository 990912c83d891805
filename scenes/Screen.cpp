/*
 * Gives screens outlined captions and a way out to another scene, with one flag shared by the
 * leaving calls.
 */
#include "scenes/Screen.h"

#include "engine/Engine.h"

namespace quindle {

eng::Text* Screen::outlinedText(eng::Group& g, const std::string& s, float size, float x, float y, float outlineWidth,
                                eng::Color colour) {
    auto* t = g.add<eng::Text>(s, font(), size, colour);
    t->x = x, t->y = y;
    t->outlineWidth = outlineWidth;
    t->outline = kInk;
    return t;
}

// True only for the first call; a second tap then makes leaveTo return before its sound and scene
// change.
bool Screen::beginLeaving() {
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

void Screen::leaveTo(const std::string& target) {
    if (!beginLeaving()) return;
    model_.play("drop1");
    switchTo(target, eng::Effect::SlideLeft, 100);
}

// Doesn't check leaving_ itself, so repeated calls each reach the director.
void Screen::switchTo(const std::string& target, eng::Effect effect, double ms, Keep keep) {
    engine().director().gotoScene(target, effect, ms);
    if (keep == Keep::No) engine().director().removeScene(name());
}

}  // namespace quindle
