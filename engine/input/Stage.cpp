#include "engine/input/Stage.h"

#include <algorithm>

namespace eng {

Stage::Stage() {
    scenes_ = root_.add<Group>();
    scenes_->name = "scenes";
    overlays_ = root_.add<Group>();
    overlays_->name = "overlays";
    gui_ = root_.add<Group>();
    gui_->name = "gui";
    banner_ = root_.add<Group>();
    banner_->name = "banner";
    focusLayer_ = root_.add<Group>();
    focusLayer_->name = "focus";
    keyFocus_ = std::make_unique<KeyFocus>(root_, *focusLayer_);
}

void Stage::setFocus(Object* obj) {
    focus_ = obj;
    focusLife_ = obj ? obj->lifeToken() : std::weak_ptr<void>();
}

Object* Stage::focus() const { return focusLife_.expired() ? nullptr : focus_; }

static void collect(Object* obj, float x, float y, std::vector<Object*>& out) {
    if (!obj->alive() || !obj->touchable) return;
    if (!obj->visible && !obj->hitTestable) return;
    if (obj->kind() == Kind::Group) {
        auto* g = static_cast<Group*>(obj);
        // A hidden group hides everything in it, touch areas included.
        if (!g->visible) return;
        for (size_t i = g->numChildren(); i-- > 0;) collect(g->child(i), x, y, out);
    }
    if (obj->touchHandler() && obj->hit(x, y)) out.push_back(obj);
}

void objectsAt(Group& root, float x, float y, std::vector<Object*>& out) {
    out.clear();
    collect(&root, x, y, out);
}

static bool inTouchable(const Object* obj) {
    for (const Object* o = obj; o; o = o->parent())
        if (!o->touchable) return false;
    return true;
}

bool takesTouchesNow(const Object& obj) { return inTouchable(&obj); }

void Stage::touch(TouchPhase phase, float x, float y) {
    if (phase == TouchPhase::Began) {
        startX_ = x;
        startY_ = y;
    }
    TouchEvent ev{phase, x, y, startX_, startY_, nullptr};
    if (phase == TouchPhase::Began) {
        dropping_ = false;
        keyFocus_->hide();  // the pointer is in use: the ring would only be in the way
    }
    if (Object* f = focus(); f && !inTouchable(f)) {
        // Its scene began to leave while the finger was down: the holder hears that the touch is
        // over, so a button under it lets go without acting, and the rest of the touch goes nowhere.
        setFocus(nullptr);
        ev.phase = TouchPhase::Cancelled;
        ev.target = f;
        if (auto handler = f->touchHandler()) handler(ev);
        dropping_ = phase != TouchPhase::Ended && phase != TouchPhase::Cancelled;
        if (afterDispatch) afterDispatch();
        return;
    }
    if (dropping_) {
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) dropping_ = false;
        return;
    }
    if (Object* f = focus()) {
        ev.target = f;
        auto handler = f->touchHandler();
        if (handler) handler(ev);
    } else {
        std::vector<Object*> under;
        objectsAt(root_, x, y, under);
        std::vector<std::weak_ptr<void>> lives;
        for (Object* o : under) lives.push_back(o->lifeToken());
        for (size_t i = 0; i < under.size(); ++i) {
            if (lives[i].expired()) continue;
            ev.target = under[i];
            auto handler = under[i]->touchHandler();  // a copy: the handler may remove its object
            if (handler && handler(ev)) break;
        }
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        // A holder that forgot to let go must not swallow the next touch.
        if (focus()) setFocus(nullptr);
    }
    if (afterDispatch) afterDispatch();
}

void Stage::bindKey(Object& owner, Key key, std::function<void()> act) {
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [](const KeyBinding& b) { return b.life.expired(); }),
                keys_.end());
    keys_.push_back({&owner, owner.lifeToken(), key, std::move(act)});
}

bool Stage::pressKey(Key key) {
    if (keyFocus_->press(key)) {
        if (afterDispatch) afterDispatch();
        return true;
    }
    for (size_t i = keys_.size(); i-- > 0;) {
        const KeyBinding& b = keys_[i];
        if (b.key != key || b.life.expired() || !b.owner->worldVisible() || !inTouchable(b.owner)) continue;
        auto act = b.act;  // a copy: the action may bind or drop keys
        act();
        if (afterDispatch) afterDispatch();
        return true;
    }
    return keyFocus_->move(key);
}

}  // namespace eng
