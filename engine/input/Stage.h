// The root of the display tree and the dispatch of touches and keys. Layers from the bottom up: the
// scenes' views, the scenes' own overlays, the GUI kit's modal layer, the ad banner.
// A touch goes to the object holding focus, or else to the objects under the point from the
// top down until one consumes it; nothing in an untouchable group takes it (a scene that is
// leaving), and a holder whose group turns untouchable hears the touch cancelled. A key goes to
// the control in keyboard focus when it takes it (input/KeyFocus.h), else to the binding made
// last whose owner could take a touch now, else it moves the focus. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/Object.h"
#include "engine/input/KeyFocus.h"

namespace eng {

// The keys the app answers: the editing keys, the way back, the card's steps, full screen, and
// the keyboard's focus moves (BackTab: Shift+Tab) and press.
enum class Key { Backspace, Enter, Escape, Left, Right, FullScreen, Tab, BackTab, Up, Down, Space };

class Stage {
public:
    Stage();
    Group& root() { return root_; }
    Group& scenes() { return *scenes_; }
    Group& overlays() { return *overlays_; }
    Group& gui() { return *gui_; }
    Group& banner() { return *banner_; }
    KeyFocus& keyFocus() { return *keyFocus_; }

    // The object that receives every later event of the current touch, wherever the finger goes,
    // until it sets focus to nullptr.
    void setFocus(Object* obj);
    Object* focus() const;

    void touch(TouchPhase phase, float x, float y);
    // Called after every touch event has been dispatched (the engine applies scene requests).
    std::function<void()> afterDispatch;

    // `act` runs when `key` is pressed while `owner` is alive, shown and in no untouchable group
    // (its scene is on screen and not leaving), and no later binding of the key is. The binding
    // goes with its owner.
    void bindKey(Object& owner, Key key, std::function<void()> act);
    // The control in focus, or the binding, or the focus's move takes the key; false when none does.
    bool pressKey(Key key);

private:
    struct KeyBinding {
        Object* owner;
        std::weak_ptr<void> life;
        Key key;
        std::function<void()> act;
    };
    std::vector<KeyBinding> keys_;
    Group root_;
    Group *scenes_, *overlays_, *gui_, *banner_, *focusLayer_;
    std::unique_ptr<KeyFocus> keyFocus_;
    Object* focus_ = nullptr;
    std::weak_ptr<void> focusLife_;
    float startX_ = 0, startY_ = 0;
    bool dropping_ = false;  // the rest of a cancelled touch
};

// Every object under the content point that has a touch handler, topmost first.
void objectsAt(Group& root, float x, float y, std::vector<Object*>& out);
// Whether neither the object nor a group above it is untouchable (a scene that is leaving).
bool takesTouchesNow(const Object& obj);

}  // namespace eng
