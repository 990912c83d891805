#include "engine/ui/Widgets.h"

#include <algorithm>

#include "engine/core/Utf8.h"
#include "engine/ui/Gui.h"

namespace eng {

namespace {
constexpr float kPadding = 6;  // between a field's frame and its text
}

RadioSwitch::RadioSwitch(std::shared_ptr<RadioSet> set, std::string value, float size, bool on,
                         std::function<void(RadioSwitch&)> onPress)
    : set_(std::move(set)), value_(std::move(value)), size_(size), onPress_(std::move(onPress)) {
    name = value_;
    role = "switch";
    ring_ = add<Rect>(size, size, Color::rgb(255, 255, 255));
    ring_->cornerRadius = size / 2;
    ring_->stroke = Color::rgb(90, 60, 30);
    ring_->strokeWidth = std::max(1.5f, size / 10);
    dot_ = add<Rect>(size * 0.5f, size * 0.5f, Color::rgb(40, 140, 220));
    dot_->cornerRadius = size / 4;
    set_->members.push_back(this);
    set_->lives.push_back(lifeToken());
    setOn(on);
    ring_->takesFocus = true;
    ring_->setTouchHandler([this](const TouchEvent& e) {
        if (e.phase == TouchPhase::Ended) {
            setOn(true);
            if (onPress_) {
                auto cb = onPress_;
                cb(*this);
            }
        }
        return true;
    });
}

void RadioSwitch::setOn(bool on) {
    on_ = on;
    dot_->visible = on;
    if (!on) return;
    for (size_t i = 0; i < set_->members.size(); ++i)
        if (set_->members[i] != this && !set_->lives[i].expired()) {
            set_->members[i]->on_ = false;
            set_->members[i]->dot_->visible = false;
        }
}

std::string fitToRoom(const std::string& text, const std::string& font, float size, float room, Keep keep) {
    Metrics* m = metrics();
    if (!m) return text;
    auto fits = [&](const std::string& t) {
        float w = 0, h = 0;
        m->textSize(font, size, t, w, h);
        return w <= room;
    };
    if (fits(text)) return text;
    const std::vector<size_t> b = utf8Boundaries(text);
    const size_t chars = b.size() - 1;
    const char* ellipsis = "\u2026";
    auto part = [&](size_t n) {  // n characters of the head or of the tail
        return keep == Keep::Head ? text.substr(0, b[n]) + ellipsis : text.substr(b[chars - n]);
    };
    // The most characters that still fit: widths grow with every character added.
    size_t lo = 0, hi = chars;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(part(mid))) lo = mid;
        else
            hi = mid - 1;
    }
    return part(lo);
}

TextField::TextField(Gui& gui, TextFieldOptions options) : gui_(gui), opt_(std::move(options)), text_(opt_.text) {
    name = opt_.name;
    role = "field";
    auto* box = add<Rect>(opt_.width, opt_.height, Color::rgb(255, 255, 255));
    box->stroke = Color::rgb(120, 90, 60);
    box->strokeWidth = 1.5f;
    box->cornerRadius = 4;
    shown_ = add<Text>("", opt_.font, opt_.fontSize, Color::rgb(30, 30, 30));
    shown_->anchorX = 0;
    shown_->x = -opt_.width / 2 + kPadding;
    setText(text_);
    box->takesFocus = true;
    box->setTouchHandler([this](const TouchEvent& e) {
        if (e.phase == TouchPhase::Ended) gui_.beginEdit(*this);
        return true;
    });
    gui_.registerField(this);
}

TextField::~TextField() { gui_.unregisterField(this); }

void TextField::setText(const std::string& t) {
    text_ = t;
    shown_->setText(fitToRoom(t, opt_.font, opt_.fontSize, opt_.width - 2 * kPadding, Keep::Head));
}

}  // namespace eng
