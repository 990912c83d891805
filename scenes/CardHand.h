// The live hand of the sign card: the hand model drawn by the app into a canvas, turned by
// dragging it, its movement (J, Z, 10) played in a loop with the path drawn beside it, mirrored
// for a left-handed player. It paints only when what it shows changed.
#pragma once
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "hand/Renderer.h"

namespace quindle {

class CardHand {
public:
    // The hand of `sign` on a square canvas of `size` content units, added to `layer`, at the
    // turn it had; false (nothing added) when the model has no pose for it.
    bool show(eng::Stage& stage, eng::Group& layer, const std::string& sign, float size, bool leftHanded);
    eng::Canvas* canvas() const { return canvas_; }
    // Builds the hands of `signs` (the card's next and previous) while this one is looked at,
    // from its first painting on, so that stepping to one of them costs an ordinary frame.
    void prepare(const std::vector<std::string>& signs);
    // Before the canvas is removed with its layer; stops building ahead.
    void clear();
    // As clear(), when the card screen goes: the renderer lets go of its meshes and buffers.
    void release();
    // Whether hands are being built ahead.
    static bool preparing();

    // Degrees the viewer has turned the hand: about the vertical, then the horizontal.
    float yaw() const { return view_.yaw; }
    float pitch() const { return view_.pitch; }
    bool turned() const { return view_.yaw != 0 || view_.pitch != 0; }
    void setTurn(float yaw, float pitch);
    void setLeftHanded(bool on);
    bool moving() const;

    // The clock moves on: a moving sign shows the movement at that time in its loop.
    void advance(double ms);
    // A touch on the canvas: a drag turns the hand; a tap changes nothing. Consumes the touch.
    bool touch(const eng::TouchEvent& e);

    // Called whenever the turn changes by a drag.
    std::function<void()> onTurn;

private:
    void paint(eng::Canvas& canvas, int pixelWidth, int pixelHeight);
    eng::Stage* stage_ = nullptr;
    eng::Canvas* canvas_ = nullptr;
    const hand::Pose* pose_ = nullptr;
    std::vector<const hand::Pose*> ahead_;  // to build once the hand is first painted
    hand::Framing framing_;
    hand::View view_;
    double seconds_ = 0;
    float shownMovement_ = -1;  // where in the movement the last request to paint stood
    bool dragging_ = false;
    float dragYaw_ = 0, dragPitch_ = 0;
};

}  // namespace quindle
