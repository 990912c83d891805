#include "engine/input/KeyFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/Stage.h"

namespace eng {

namespace {

constexpr float kRingPadding = 4;

struct Box {
    float left, top, right, bottom;
    float cx() const { return (left + right) / 2; }
    float cy() const { return (top + bottom) / 2; }
    float h() const { return bottom - top; }
};

// The object's own rectangle in content units (the box around it when turned).
Box contentBox(const Object& o) {
    float l, t, r, b;
    o.localBounds(l, t, r, b);
    const Affine m = o.worldTransform();
    Box box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
            std::numeric_limits<float>::lowest()};
    for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {l, b}, {r, b}}) {
        float cx, cy;
        m.apply(x, y, cx, cy);
        box.left = std::min(box.left, cx), box.right = std::max(box.right, cx);
        box.top = std::min(box.top, cy), box.bottom = std::max(box.bottom, cy);
    }
    return box;
}

void collect(Object* o, std::vector<Object*>& out) {
    if (!o->alive() || !o->touchable) return;
    if (o->kind() == Kind::Group) {
        auto* g = static_cast<Group*>(o);
        if (!g->visible) return;
        for (size_t i = 0; i < g->numChildren(); ++i) collect(g->child(i), out);
    }
    if (o->takesFocus && o->touchHandler() && (o->visible || o->hitTestable)) out.push_back(o);
}

// Whether a tap at the control's middle would reach it: nothing that takes touches lies over it
// there but the same widget's unseen touch areas (a text toggle's two).
bool reachable(Group& root, Object* control, std::vector<Object*>& under) {
    const Box b = contentBox(*control);
    objectsAt(root, b.cx(), b.cy(), under);
    for (Object* o : under) {
        if (o == control) return true;
        if (o->visible || o->parent() != control->parent()) return false;
    }
    return false;
}

bool shownNow(const Object* o) { return o->alive() && (o->worldVisible() || o->hitTestable) && takesTouchesNow(*o); }

// The group the object belongs to directly inside one of the stage's layers: its screen's view,
// a message box.
const Object* screenOf(const Object* o, const Group& root) {
    while (o->parent() && o->parent()->parent() && o->parent()->parent() != &root) o = o->parent();
    return o;
}

}  // namespace

KeyFocus::KeyFocus(Group& root, Group& ringLayer) : root_(root) {
    ring_ = ringLayer.add<Group>();
    ring_->name = "focus_ring";
    ring_->touchable = false;
    ring_->visible = false;
    // Gold with a dark edge inside: seen on the wood, on white fields and on the dark sheets.
    outer_ = ring_->add<Rect>(1, 1, Color{0, 0, 0, 0});
    outer_->name = "focus_ring";  // what the driver finds it by
    outer_->stroke = Color::rgb(255, 196, 0);
    outer_->strokeWidth = 3;
    outer_->cornerRadius = 7;
    inner_ = ring_->add<Rect>(1, 1, Color{0, 0, 0, 0});
    inner_->stroke = Color::rgb(60, 36, 20);
    inner_->strokeWidth = 1.5f;
    inner_->cornerRadius = 5;
}

std::vector<Object*> KeyFocus::controls() const {
    std::vector<Object*> all, out, under;
    collect(&root_, all);
    for (Object* o : all)
        if (takesTouchesNow(*o) && reachable(root_, o, under)) out.push_back(o);
    std::vector<Box> boxes;
    for (Object* o : out) boxes.push_back(contentBox(*o));
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].cy() < boxes[b].cy(); });
    // A row: the controls whose middles lie within half the first one's height of its middle.
    std::vector<Object*> sorted;
    for (size_t start = 0; start < order.size();) {
        size_t end = start + 1;
        const Box& first = boxes[order[start]];
        while (end < order.size() && boxes[order[end]].cy() - first.cy() < std::max(first.h(), 8.0f) / 2) ++end;
        std::stable_sort(order.begin() + long(start), order.begin() + long(end),
                         [&](size_t a, size_t b) { return boxes[a].cx() < boxes[b].cx(); });
        for (size_t i = start; i < end; ++i) sorted.push_back(out[order[i]]);
        start = end;
    }
    return sorted;
}

Object* KeyFocus::current() const {
    if (!shown_ || currentLife_.expired() || !shownNow(current_)) return nullptr;
    return current_;
}

void KeyFocus::focusOn(Object* control) {
    current_ = control;
    currentLife_ = control ? control->lifeToken() : std::weak_ptr<void>();
    shown_ = control != nullptr;
    lost_ = false;
    follow();
}

Object* KeyFocus::successor() const {
    if (lastScreen_.expired()) return nullptr;
    for (Object* o : controls()) {
        const Box b = contentBox(*o);
        if (std::fabs(b.cx() - lastX_) < 2 && std::fabs(b.cy() - lastY_) < 2 &&
            screenOf(o, root_)->lifeToken().lock() == lastScreen_.lock())
            return o;
    }
    return nullptr;
}

void KeyFocus::hide() {
    shown_ = false;
    ring_->visible = false;
}

bool KeyFocus::move(Key key) {
    if (key != Key::Tab && key != Key::BackTab && key != Key::Up && key != Key::Down && key != Key::Left &&
        key != Key::Right)
        return false;
    if (shown_ && !current())
        if (Object* s = successor()) focusOn(s);
    const std::vector<Object*> all = controls();
    if (all.empty()) return false;
    Object* from = currentLife_.expired() ? nullptr : current_;
    const auto at = std::find(all.begin(), all.end(), from);
    if (at == all.end()) {
        // The first move shows the focus: on the first control, or the last going back.
        focusOn(key == Key::BackTab || key == Key::Up || key == Key::Left ? all.back() : all.front());
        return true;
    }
    if (!shown_) {
        focusOn(from);
        return true;
    }
    if (key == Key::Tab || key == Key::BackTab) {
        const long i = long(at - all.begin()), n = long(all.size());
        focusOn(all[size_t((i + (key == Key::Tab ? 1 : n - 1)) % n)]);
        return true;
    }
    // The nearest control that way, a step aside counting twice a step ahead; none: it stays.
    const Box b = contentBox(*from);
    Object* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Object* o : all) {
        if (o == from) continue;
        const Box c = contentBox(*o);
        const float dx = c.cx() - b.cx(), dy = c.cy() - b.cy();
        float ahead = 0, aside = 0;
        switch (key) {
            case Key::Up: ahead = -dy, aside = dx; break;
            case Key::Down: ahead = dy, aside = dx; break;
            case Key::Left: ahead = -dx, aside = dy; break;
            default: ahead = dx, aside = dy; break;
        }
        if (ahead < 1) continue;
        const float score = ahead + 2 * std::fabs(aside);
        if (score < bestScore) bestScore = score, best = o;
    }
    if (best) focusOn(best);
    return true;
}

bool KeyFocus::press(Key key) {
    if (shown_ && !current())
        if (Object* s = successor()) focusOn(s);
    Object* c = current();
    if (!c) return false;
    for (size_t i = ownKeys_.size(); i-- > 0;)
        if (ownKeys_[i].control == c && !ownKeys_[i].life.expired()) {
            auto keys = ownKeys_[i].keys;  // a copy: it may change the controls
            if (keys(key)) return true;
            break;
        }
    if (key != Key::Enter && key != Key::Space) return false;
    const std::vector<Object*> all = controls();
    if (std::find(all.begin(), all.end(), c) == all.end()) {
        hide();  // covered since it was chosen (a message box opened over it)
        return false;
    }
    // A tap at its middle, straight to it: the finger goes down and comes up at once.
    const Box b = contentBox(*c);
    const std::weak_ptr<void> life = c->lifeToken();
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Ended}) {
        if (life.expired()) break;
        TouchHandler handler = c->touchHandler();  // a copy: the handler may remove its object
        if (handler) handler(TouchEvent{phase, b.cx(), b.cy(), b.cx(), b.cy(), c});
    }
    return true;
}

void KeyFocus::setOwnKeys(Object& control, std::function<bool(Key)> keys) {
    ownKeys_.erase(std::remove_if(ownKeys_.begin(), ownKeys_.end(), [](const OwnKeys& k) { return k.life.expired(); }),
                   ownKeys_.end());
    ownKeys_.push_back({&control, control.lifeToken(), std::move(keys)});
}

void KeyFocus::follow() {
    Object* c = current();
    if (!c && shown_ && !lost_) {
        // Once when it goes: the control put in its place in the same step takes the focus.
        lost_ = true;
        if ((c = successor())) return focusOn(c);
        ring_->visible = false;
        return;
    }
    ring_->visible = c != nullptr;
    if (!c) return;
    lost_ = false;
    const Box b = contentBox(*c);
    lastX_ = b.cx(), lastY_ = b.cy();
    lastScreen_ = screenOf(c, root_)->lifeToken();
    const float w = b.right - b.left + 2 * kRingPadding, h = b.bottom - b.top + 2 * kRingPadding;
    ring_->x = b.cx(), ring_->y = b.cy();
    outer_->setSize(w, h);
    inner_->setSize(w - 4, h - 4);
    // Round controls get a round ring.
    const bool round = std::fabs(w - h) < 2 && c->kind() == Kind::Rect && static_cast<Rect*>(c)->cornerRadius > 0;
    outer_->cornerRadius = round ? w / 2 : 7;
    inner_->cornerRadius = round ? w / 2 - 2 : 5;
}

}  // namespace eng
