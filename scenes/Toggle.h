// The two-state control: a picture or a text for on and another for off, exactly one visible.
// A touch flips it the moment the finger goes down and lets the touch go on below.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/Shapes.h"

namespace quindle {

class Toggle;

struct ToggleOptions {
    std::string on, off;  // picture files
    float onWidth = 0, onHeight = 0, offWidth = 0, offHeight = 0;
    std::optional<std::string> onText, offText;
    std::string font;
    float textSize = 20;
    std::optional<eng::Color> textColorOn, textColorOff;
    // The starting state: off for false or the text "false", on for anything else (null too).
    nlohmann::json state;
    std::function<void(Toggle&)> callback;
};

class Toggle final : public eng::Group {
public:
    explicit Toggle(ToggleOptions options);
    bool state = true;
    // Sets the state (same rule as the options' `state`), shows its element, and calls the
    // callback when `notify` is set, even when the state did not change.
    void setState(const nlohmann::json& newState, bool notify);

    eng::Object* onElement() const { return onEl_; }
    eng::Object* offElement() const { return offEl_; }
    // The touch areas of a text toggle (null for a picture toggle).
    eng::Rect* onArea() const { return onArea_; }
    eng::Rect* offArea() const { return offArea_; }

    // Draws a text toggle as a switch as well: a track `height` high left of the texts, its knob
    // at the right end and the track lit while on. The track takes touches as the texts' areas
    // do, and is what the keyboard's focus lands on. Returns how far the switch reaches left of
    // the control's position, for placing it.
    float drawAsSwitch(float height);
    eng::Rect* switchTrack() const { return track_; }

private:
    eng::Object* makeElement(bool forOn);
    void show();
    bool touched(const eng::TouchEvent& e);
    ToggleOptions opt_;
    eng::Object *onEl_ = nullptr, *offEl_ = nullptr;
    eng::Rect *onArea_ = nullptr, *offArea_ = nullptr;
    eng::Rect *track_ = nullptr, *knob_ = nullptr;
};

// The control in its starting state, not yet placed anywhere. Throws std::invalid_argument
// ("You must supply parameters to make a new Toggle") without options.
std::unique_ptr<Toggle> newToggle(const ToggleOptions* options);

// Whether a state value means on.
bool toggleStateOn(const nlohmann::json& value);

}  // namespace quindle
