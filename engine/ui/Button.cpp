#include "engine/ui/Button.h"

#include "engine/input/Stage.h"

namespace eng {

Button::Button(Stage& stage, ButtonOptions options) : stage_(stage), opt_(std::move(options)) {
    name = opt_.name;
    role = "button";
    normal_ = add<Image>(opt_.defaultFile, opt_.width, opt_.height);
    normal_->name = opt_.name;
    if (!opt_.overFile.empty()) {
        over_ = add<Image>(opt_.overFile, opt_.width, opt_.height);
        over_->name = opt_.name;
        over_->visible = false;
    }
    if (!opt_.label.empty()) {
        label_ = add<Text>(opt_.label, opt_.font, opt_.fontSize, opt_.labelColor);
        label_->name = opt_.name;
    }
    // The whole picture area takes touches, the label included.
    normal_->takesFocus = true;
    normal_->setTouchHandler([this](const TouchEvent& e) { return handle(e); });
}

void Button::setLabel(const std::string& text) {
    if (!label_) {
        label_ = add<Text>(text, opt_.font, opt_.fontSize, opt_.labelColor);
        label_->name = opt_.name;
    } else {
        label_->setText(text);
    }
}

void Button::setPressed(bool on) {
    pressed_ = on;
    if (over_) {
        over_->visible = on;
        normal_->visible = !on;
    }
    if (label_) label_->color = on ? opt_.labelOverColor : opt_.labelColor;
}

bool Button::handle(const TouchEvent& e) {
    if (!enabled_) return true;
    switch (e.phase) {
        case TouchPhase::Began:
            holding_ = true;
            stage_.setFocus(normal_);
            setPressed(true);
            if (opt_.onPress) opt_.onPress(e);
            break;
        case TouchPhase::Moved:
            if (holding_) setPressed(hit(e.x, e.y));
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!holding_) break;  // a touch that began elsewhere
            holding_ = false;
            bool over = hit(e.x, e.y);
            setPressed(false);
            stage_.setFocus(nullptr);
            if (over && e.phase == TouchPhase::Ended && opt_.onRelease) {
                auto cb = opt_.onRelease;  // the button may be removed by its own action
                cb(e);
            }
            break;
        }
    }
    return true;
}

}  // namespace eng
