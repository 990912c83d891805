// The round home button every screen but the menu carries, built in one place.
#pragma once
#include <functional>
#include <string>

namespace eng {
class Button;
class Group;
class Object;
class Stage;
}  // namespace eng

namespace quindle {

// "button/btn_home.png" (pressed: "button/btn_home_ovr.png"), `size` units square, centred at
// (x, y) in `layer` and named `name` for the driver. `onRelease` runs when a touch that began on
// the button ends over it, or when Escape is pressed while the button could be tapped (see
// bindHomeKey); where the button leads is the screen's to say.
eng::Button* addHomeButton(eng::Group& layer, eng::Stage& stage, const std::string& name, float size, float x, float y,
                           std::function<void()> onRelease);

// Escape does what `home` does while it could be tapped: for a way home built otherwise.
void bindHomeKey(eng::Stage& stage, eng::Object& home, std::function<void()> act);

}  // namespace quindle
