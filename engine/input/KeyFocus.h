// Keyboard focus among the controls on screen: Tab and Shift+Tab go through them in reading order,
// an arrow to the nearest one that way, and Enter or Space presses the one in focus as a tap on it
// would. A ring drawn above everything shows where the focus is, from the first move until a touch
// or a text edit begins. When the control in focus goes and another of its screen takes its place
// (a game's next answer buttons), the focus passes to it.
// A control is an object with a touch handler and `takesFocus` set (buttons, switches, fields,
// toggles), shown, and topmost where it stands, so that a tap at its middle would reach it: what a
// message box or a sheet covers is out of reach for the keys as for a finger. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/Shapes.h"

namespace eng {

enum class Key;

class KeyFocus {
public:
    // Controls are looked for under `root`; the ring is drawn in `ringLayer`, the top of the tree.
    KeyFocus(Group& root, Group& ringLayer);

    // Tab, Shift+Tab and the four arrows move the focus (the first move shows it where it was, or
    // on the first control); false for any other key or when there is no control.
    bool move(Key key);
    // Enter or Space presses the control in focus; a key the control answers itself goes to it.
    // False while the ring is hidden, or when the control in focus takes no such key.
    bool press(Key key);
    // Keys the control answers itself while in focus (a slider's arrows): the function says
    // whether it took the key. Goes with the control.
    void setOwnKeys(Object& control, std::function<bool(Key)> keys);

    // The control in focus while the ring is shown, else null.
    Object* current() const;
    void hide();
    // Puts the ring on its control as it stands now, or takes it away with a control that has
    // gone or is hidden. The engine calls this at every safe point.
    void follow();

    // The controls in reading order: rows from the top, each from the left.
    std::vector<Object*> controls() const;

private:
    struct OwnKeys {
        Object* control;
        std::weak_ptr<void> life;
        std::function<bool(Key)> keys;
    };
    void focusOn(Object* control);
    // The control of the same screen standing where the one in focus stood, once that one has
    // gone or is hidden; null when none does.
    Object* successor() const;
    // What the focus stands on, kept while the ring shows, for successor().
    Group& root_;
    Group* ring_;
    Rect *outer_, *inner_;
    Object* current_ = nullptr;
    std::weak_ptr<void> currentLife_;
    bool shown_ = false;
    bool lost_ = false;  // the control went and no successor stood there then
    float lastX_ = 0, lastY_ = 0;
    std::weak_ptr<void> lastScreen_;
    std::vector<OwnKeys> ownKeys_;
};

}  // namespace eng
