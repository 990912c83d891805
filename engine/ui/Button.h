// Picture buttons: a normal picture, an optional pressed picture and an optional label. A button
// takes hold of a touch when it begins, shows its pressed look while the finger is over it, and
// acts when the touch ends over it. It consumes every phase of the touch.
#pragma once
#include <functional>
#include <string>

#include "engine/display/Shapes.h"

namespace eng {

class Stage;

struct ButtonOptions {
    std::string name;
    std::string defaultFile, overFile;  // overFile empty: the normal picture stays while pressed
    float width = 0, height = 0;        // 0: the picture's own size
    std::string label, font;
    float fontSize = 20;
    Color labelColor{1, 1, 1, 1}, labelOverColor{0, 0, 0, 0.5f};
    std::function<void(const TouchEvent&)> onPress;    // the touch began on the button
    std::function<void(const TouchEvent&)> onRelease;  // the touch ended over the button
};

class Button final : public Group {
public:
    Button(Stage& stage, ButtonOptions options);
    bool pressed() const { return pressed_; }
    void setEnabled(bool on) { enabled_ = on; }
    void setLabel(const std::string& text);
    Image* picture() const { return normal_; }
    Text* label() const { return label_; }
    const ButtonOptions& options() const { return opt_; }

private:
    bool handle(const TouchEvent& e);
    void setPressed(bool on);
    Stage& stage_;
    ButtonOptions opt_;
    Image* normal_ = nullptr;
    Image* over_ = nullptr;
    Text* label_ = nullptr;
    bool pressed_ = false, enabled_ = true, holding_ = false;
};

}  // namespace eng
