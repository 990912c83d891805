// The root of the display tree and the dispatch of touches. Layers from the bottom up: the
// scenes' views, the scenes' own overlays, the GUI kit's modal layer, the ad banner.
// A touch goes to the object holding focus, or else to the objects under the point from the
// top down until one consumes it; nothing in an untouchable group takes it (a scene that is
// leaving), and a holder whose group turns untouchable hears the touch cancelled. Main thread only.
#pragma once
#include <functional>
#include <memory>

#include "display/Object.h"

namespace eng {

class Stage {
public:
    Stage();
    Group& root() { return root_; }
    Group& scenes() { return *scenes_; }
    Group& overlays() { return *overlays_; }
    Group& gui() { return *gui_; }
    Group& banner() { return *banner_; }

    // The object that receives every later event of the current touch, wherever the finger goes,
    // until it sets focus to nullptr.
    void setFocus(Object* obj);
    Object* focus() const;

    void touch(TouchPhase phase, float x, float y);
    // Called after every touch event has been dispatched (the engine applies scene requests).
    std::function<void()> afterDispatch;

private:
    Group root_;
    Group *scenes_, *overlays_, *gui_, *banner_;
    Object* focus_ = nullptr;
    std::weak_ptr<void> focusLife_;
    float startX_ = 0, startY_ = 0;
    bool dropping_ = false;  // the rest of a cancelled touch
};

// Every object under the content point that has a touch handler, topmost first.
void objectsAt(Group& root, float x, float y, std::vector<Object*>& out);

}  // namespace eng
