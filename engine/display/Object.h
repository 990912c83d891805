// The display tree: groups hold objects, draw order is insertion order within a group, and a
// group owns what it holds (removing an object destroys it and everything below it).
// Coordinates are content units, y down; rotation in degrees, clockwise. Main thread only.
#pragma once
#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Blend.h"

namespace eng {

class Group;
class Object;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static Color rgb(int r, int g, int b, int a = 255) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Affine operator*(const Affine& o) const;  // this after o
    void apply(float x, float y, float& ox, float& oy) const;
    bool invert(Affine& out) const;
    static Affine of(float x, float y, float rotationDeg, float sx, float sy);
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase;
    float x, y;            // content units
    float xStart, yStart;  // where the touch began
    Object* target = nullptr;
};

// Returns true when the handler consumes the event; false lets it go on to what lies below.
using TouchHandler = std::function<bool(const TouchEvent&)>;

enum class Kind { Group, Image, Text, Rect, Particles, Canvas };

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual Kind kind() const = 0;
    // Untransformed size of what the object draws (0 for groups).
    virtual float width() const { return 0; }
    virtual float height() const { return 0; }

    std::string name;
    float x = 0, y = 0;
    float anchorX = 0.5f, anchorY = 0.5f;  // the point of the object that stands at (x, y)
    float xScale = 1, yScale = 1;
    float rotation = 0;
    float alpha = 1;
    bool visible = true;
    bool hitTestable = false;  // takes touches even while hidden
    bool touchable = true;     // false: neither it nor anything in it takes touches
    bool takesFocus = false;   // a control the keyboard can move to and press (input/KeyFocus.h)
    Blend blend = Blend::Normal;

    Group* parent() const { return parent_; }
    void setScale(float s) { xScale = yScale = s; }
    void setPosition(float nx, float ny) {
        x = nx;
        y = ny;
    }

    void setTouchHandler(TouchHandler h) { touch_ = std::move(h); }
    const TouchHandler& touchHandler() const { return touch_; }

    // Removes this object from its group and destroys it (at the next safe point; it is dead,
    // invisible and untouchable at once).
    void removeSelf();
    bool alive() const { return life_ != nullptr; }
    // Expires the moment the object is removed: tweens and pending work hold this.
    std::weak_ptr<void> lifeToken() const { return life_; }

    // Local (object) -> content coordinates, through every group above.
    Affine worldTransform() const;
    // Opacity after every group above; false if it or a group above is hidden.
    float worldAlpha() const;
    bool worldVisible() const;
    // The object's own content rectangle in local coordinates (anchor applied).
    void localBounds(float& left, float& top, float& right, float& bottom) const;
    // Whether the content point lies on the object (groups: on any descendant).
    virtual bool hit(float cx, float cy) const;

    // Free-form tags for the driver: what kind of widget this belongs to ("button", "field",
    // "switch"), and extra members to report.
    std::string role;

protected:
    Object() = default;

private:
    friend class Group;
    Group* parent_ = nullptr;
    TouchHandler touch_;
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

class Group : public Object {
public:
    Group() = default;
    ~Group() override;
    Kind kind() const override { return Kind::Group; }

    template <class T, class... Args>
    T* add(Args&&... args) {
        auto obj = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = obj.get();
        insert(std::move(obj));
        return raw;
    }
    Object* insert(std::unique_ptr<Object> obj);
    // Moves an object already held somewhere into this group, at the end.
    void adopt(Object* obj);
    void remove(Object* obj);
    // Removes every child, last to first, until none is left (children added meanwhile too).
    void clear();
    void toFront(Object* obj);

    size_t numChildren() const { return children_.size(); }
    Object* child(size_t i) const {
        assert(i < children_.size() && "Group::child: no such child");
        return children_[i].get();
    }
    bool hit(float cx, float cy) const override;

private:
    std::unique_ptr<Object> detach(Object* obj);
    std::vector<std::unique_ptr<Object>> children_;
};

// Objects removed while something might still be running inside them (a touch handler
// removing its own button) are destroyed here, at the engine's next safe point.
void retireObject(std::unique_ptr<Object> obj);
void flushRetiredObjects();

}  // namespace eng
