#include "scenes/Toggle.h"

#include <algorithm>
#include <stdexcept>

#include "scenes/Screen.h"

namespace quindle {

bool toggleStateOn(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) return v.get<std::string>() != "false";
    return true;
}

std::unique_ptr<Toggle> newToggle(const ToggleOptions* options) {
    if (!options) throw std::invalid_argument("You must supply parameters to make a new Toggle");
    return std::make_unique<Toggle>(*options);
}

eng::Object* Toggle::makeElement(bool forOn) {
    const std::string& file = forOn ? opt_.on : opt_.off;
    float w = forOn ? opt_.onWidth : opt_.offWidth, h = forOn ? opt_.onHeight : opt_.offHeight;
    const std::optional<std::string>& text = forOn ? opt_.onText : opt_.offText;
    if (w > 0 && h > 0) return add<eng::Image>(file, w, h);
    if (text) {
        eng::Color white{1, 1, 1, 1};
        eng::Color onColor = opt_.textColorOn.value_or(white);
        eng::Color color = forOn ? onColor : opt_.textColorOff.value_or(onColor);
        return add<eng::Text>(*text, opt_.font, opt_.textSize, color);
    }
    return add<eng::Image>(file);
}

Toggle::Toggle(ToggleOptions options) : opt_(std::move(options)) {
    onEl_ = makeElement(true);
    offEl_ = makeElement(false);
    state = toggleStateOn(opt_.state);
    auto handler = [this](const eng::TouchEvent& e) { return touched(e); };
    if (onEl_->kind() == eng::Kind::Text) {
        // Letters leave gaps a finger falls through: an invisible area, a little wider and
        // lower than the text, takes the touches instead.
        onArea_ = add<eng::Rect>(onEl_->width() * 1.25f, onEl_->height() * 0.6f, eng::Color{0, 0, 0, 0});
        offArea_ = add<eng::Rect>(offEl_->width() * 1.25f, offEl_->height() * 0.6f, eng::Color{0, 0, 0, 0});
        float down = 0.2f * std::max(onArea_->height(), offArea_->height());
        for (eng::Rect* r : {onArea_, offArea_}) {
            r->y = down;
            r->visible = false;
            r->hitTestable = true;
            r->setTouchHandler(handler);
        }
        // The two areas overlap; the keyboard presses the one that flips from any point.
        onArea_->takesFocus = true;
    } else {
        onEl_->setTouchHandler(handler);
        offEl_->setTouchHandler(handler);
        onEl_->takesFocus = offEl_->takesFocus = true;
    }
    show();
}

float Toggle::drawAsSwitch(float height) {
    if (track_ || !onArea_) return 0;
    const float w = height * 1.8f;
    const float right = -std::max(onEl_->width(), offEl_->width()) / 2 - 8;
    track_ = add<eng::Rect>(w, height);
    track_->name = name.empty() ? "switch" : name + "_switch";
    track_->x = right - w / 2;
    track_->y = 0;
    track_->cornerRadius = height / 2;
    track_->stroke = Screen::kInk;
    track_->strokeWidth = 1.5f;
    knob_ = add<eng::Rect>(height - 4, height - 4, eng::Color::rgb(255, 255, 255));
    knob_->cornerRadius = (height - 4) / 2;
    knob_->stroke = Screen::kInk;
    knob_->strokeWidth = 1;
    knob_->y = 0;
    knob_->touchable = false;
    // It lies over an end of the texts' areas and keeps its touches, so a touch flips the
    // control once.
    track_->setTouchHandler([this](const eng::TouchEvent& e) {
        touched(e);
        return true;
    });
    track_->takesFocus = true;
    onArea_->takesFocus = false;
    show();
    return -(right - w);
}

void Toggle::show() {
    onEl_->visible = state;
    offEl_->visible = !state;
    if (!track_) return;
    track_->fill = state ? eng::Color::rgb(90, 180, 70) : eng::Color::rgb(190, 180, 165);
    knob_->x = track_->x + (state ? 1 : -1) * (track_->width() - track_->height()) / 2;
}

void Toggle::setState(const nlohmann::json& newState, bool notify) {
    state = toggleStateOn(newState);
    show();
    if (notify && opt_.callback) {
        auto cb = opt_.callback;  // the owner may remove the toggle from its callback
        cb(*this);
    }
}

bool Toggle::touched(const eng::TouchEvent& e) {
    if (e.phase != eng::TouchPhase::Began) return false;
    // The two text areas overlap and the touch goes on below: the off area leaves a point it
    // shares with the on area to that one, so a touch flips the control once.
    if (offArea_ && e.target == offArea_ && onArea_->hit(e.x, e.y)) return false;
    state = !state;
    show();
    if (opt_.callback) {
        auto cb = opt_.callback;
        cb(*this);
    }
    return false;
}

}  // namespace quindle
