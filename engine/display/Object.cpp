#include "engine/display/Object.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace eng {

static std::vector<std::unique_ptr<Object>>& graveyard() {
    static std::vector<std::unique_ptr<Object>> g;
    return g;
}

void retireObject(std::unique_ptr<Object> obj) { graveyard().push_back(std::move(obj)); }

void flushRetiredObjects() {
    // Destroying one object may retire more (a destructor clearing a group): loop until empty.
    while (!graveyard().empty()) {
        auto batch = std::move(graveyard());
        graveyard().clear();
        batch.clear();
    }
}

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

void Affine::apply(float x, float y, float& ox, float& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
}

bool Affine::invert(Affine& out) const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float id = 1.0f / det;
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

Affine Affine::of(float x, float y, float rotationDeg, float sx, float sy) {
    float r = rotationDeg * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(r), sn = std::sin(r);
    Affine m;
    m.a = cs * sx;
    m.b = sn * sx;
    m.c = -sn * sy;
    m.d = cs * sy;
    m.tx = x;
    m.ty = y;
    return m;
}

Object::~Object() = default;

void Object::removeSelf() {
    if (parent_) parent_->remove(this);
}

Affine Object::worldTransform() const {
    Affine m = Affine::of(x, y, rotation, xScale, yScale);
    for (const Group* p = parent_; p; p = p->parent())
        m = Affine::of(p->x, p->y, p->rotation, p->xScale, p->yScale) * m;
    return m;
}

float Object::worldAlpha() const {
    float a = alpha;
    for (const Group* p = parent_; p; p = p->parent()) a *= p->alpha;
    return std::clamp(a, 0.0f, 1.0f);
}

bool Object::worldVisible() const {
    if (!visible) return false;
    for (const Group* p = parent_; p; p = p->parent())
        if (!p->visible) return false;
    return true;
}

void Object::localBounds(float& left, float& top, float& right, float& bottom) const {
    float w = width(), h = height();
    left = -anchorX * w;
    top = -anchorY * h;
    right = left + w;
    bottom = top + h;
}

bool Object::hit(float cx, float cy) const {
    Affine inv;
    if (!worldTransform().invert(inv)) return false;
    float lx, ly;
    inv.apply(cx, cy, lx, ly);
    float l, t, r, b;
    localBounds(l, t, r, b);
    return lx >= l && lx <= r && ly >= t && ly <= b;
}

Group::~Group() {
    // Children go last to first, as a removal would take them.
    while (!children_.empty()) {
        children_.back()->parent_ = nullptr;
        children_.pop_back();
    }
}

Object* Group::insert(std::unique_ptr<Object> obj) {
    assert(obj && !obj->parent_);
    obj->parent_ = this;
    children_.push_back(std::move(obj));
    return children_.back().get();
}

std::unique_ptr<Object> Group::detach(Object* obj) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == obj; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Object> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    return out;
}

void Group::adopt(Object* obj) {
    if (!obj || obj->parent_ == this) return;
    assert(obj->parent_);
    insert(obj->parent_->detach(obj));
}

void Group::remove(Object* obj) {
    std::unique_ptr<Object> out = detach(obj);
    if (!out) return;
    // Everything below dies now for the rest of the engine; memory goes at the next safe point.
    std::vector<Object*> stack{out.get()};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->life_.reset();
        if (o->kind() == Kind::Group) {
            auto* g = static_cast<Group*>(o);
            for (auto& c : g->children_) stack.push_back(c.get());
        }
    }
    retireObject(std::move(out));
}

void Group::clear() {
    while (!children_.empty()) remove(children_.back().get());
}

void Group::toFront(Object* obj) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == obj; });
    if (it == children_.end()) return;
    std::unique_ptr<Object> o = std::move(*it);
    children_.erase(it);
    children_.push_back(std::move(o));
}

bool Group::hit(float cx, float cy) const {
    for (const auto& c : children_)
        if ((c->visible || c->hitTestable) && c->hit(cx, cy)) return true;
    return false;
}

}  // namespace eng
