/*
 * Builds a home button from two pictures and runs one callback from either a touch release or the
 * Escape key, so both ways out stay identical.
 */
#include "scenes/HomeButton.h"

#include "engine/input/Stage.h"
#include "engine/ui/Button.h"

namespace quindle {

eng::Button* addHomeButton(eng::Group& layer, eng::Stage& stage, const std::string& name, float size, float x, float y,
                           std::function<void()> onRelease) {
    eng::ButtonOptions o;
    o.name = name;
    o.defaultFile = "button/btn_home.png";
    o.overFile = "button/btn_home_ovr.png";
    o.width = o.height = size;
    o.onRelease = [onRelease](const eng::TouchEvent&) { onRelease(); };
    auto* home = layer.add<eng::Button>(stage, o);
    home->x = x;
    home->y = y;
    // Moving is possible only because the release lambda above has already copied the callback.
    bindHomeKey(stage, *home, std::move(onRelease));
    return home;
}

void bindHomeKey(eng::Stage& stage, eng::Object& home, std::function<void()> act) {
    stage.bindKey(home, eng::Key::Escape, std::move(act));
}

}  // namespace quindle
