#include "scenes/CardHand.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "hand/Motion.h"
#include "hand/PoseTable.h"

namespace quindle {
namespace {

constexpr float kDegreesPerUnit = 0.9f;  // a drag across the whole card turns the hand by 225 degrees
constexpr float kMaxPitch = 75;

// One renderer for the card screens, so a pose's mesh, the costly part, is made once while the
// learner steps from card to card; it lets go of its meshes and buffers when the screen goes.
// The card is the only screen that draws the live hand, on the main thread.
hand::HandRenderer& renderer() {
    static hand::HandRenderer r(int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    return r;
}

}  // namespace

bool CardHand::show(eng::Stage& stage, eng::Group& layer, const std::string& sign, float size, bool leftHanded) {
    pose_ = hand::signs().find(sign);
    if (!pose_) return false;
    stage_ = &stage;
    framing_ = hand::framingFor(*pose_);
    view_.leftHanded = leftHanded;  // the turn stays from sign to sign, to compare them from one side
    seconds_ = 0;
    shownMovement_ = hand::movementAt(pose_->motion, 0);
    canvas_ = layer.add<eng::Canvas>(size, size);
    canvas_->subject = "hand " + sign;
    canvas_->mirrored = leftHanded;
    canvas_->setPainter([this](eng::Canvas& c, int w, int h) { paint(c, w, h); });
    canvas_->setTouchHandler([this](const eng::TouchEvent& e) { return touch(e); });
    return true;
}

void CardHand::prepare(const std::vector<std::string>& signs) {
    ahead_.clear();
    for (const std::string& s : signs)
        if (const hand::Pose* p = hand::signs().find(s)) ahead_.push_back(p);
}

void CardHand::clear() {
    renderer().stopPreparing();
    canvas_ = nullptr, pose_ = nullptr;
    ahead_.clear();
}

void CardHand::release() {
    clear();
    renderer().release();
}

bool CardHand::preparing() { return renderer().preparing(); }

void CardHand::paint(eng::Canvas& canvas, int pixelWidth, int pixelHeight) {
    hand::DrawOptions options;
    options.seconds = float(seconds_);
    // While the hand turns under a finger or moves, one sample a pixel keeps up with the frames
    // and looks the same at a glance; at rest it is drawn finely again.
    const float u = moving() ? hand::movementAt(pose_->motion, options.seconds) : 0;
    options.supersample = dragging_ || (u > 0 && u < 1) ? 1 : 2;
    // The arrows beside the card overlap the canvas's outer tenth: the forearm is gone by then.
    options.armClear = 0.11f;
    hand::Picture picture;
    renderer().draw(*pose_, view_, framing_, std::max(1, std::min(pixelWidth, pixelHeight)), picture, options);
    canvas.setPixels(picture.width, picture.height, std::move(picture.rgba));
    // Once this hand is on the screen, the neighbours' are built behind it.
    if (!ahead_.empty()) {
        renderer().prepare(ahead_);
        ahead_.clear();
    }
}

void CardHand::setTurn(float yaw, float pitch) {
    pitch = std::clamp(pitch, -kMaxPitch, kMaxPitch);
    yaw = std::remainder(yaw, 360.0f);
    if (yaw == view_.yaw && pitch == view_.pitch) return;
    view_.yaw = yaw;
    view_.pitch = pitch;
    if (canvas_) canvas_->invalidate();
}

void CardHand::setLeftHanded(bool on) {
    if (view_.leftHanded == on) return;
    view_.leftHanded = on;
    if (canvas_) {
        canvas_->mirrored = on;
        canvas_->invalidate();
    }
}

bool CardHand::moving() const { return pose_ && pose_->motion != hand::Motion::None; }

void CardHand::advance(double ms) {
    if (!moving() || !canvas_) return;
    const double loop = hand::loopSeconds(pose_->motion);
    seconds_ = std::fmod(seconds_ + ms / 1000.0, loop);
    // While the loop holds the start or the end, the picture stays as it is.
    const float u = hand::movementAt(pose_->motion, float(seconds_));
    if (u == shownMovement_) return;
    shownMovement_ = u;
    canvas_->invalidate();
}

bool CardHand::touch(const eng::TouchEvent& e) {
    switch (e.phase) {
        case eng::TouchPhase::Began:
            dragging_ = true;
            dragYaw_ = view_.yaw;
            dragPitch_ = view_.pitch;
            stage_->setFocus(canvas_);
            break;
        case eng::TouchPhase::Moved:
        case eng::TouchPhase::Ended: {
            if (!dragging_) break;  // a touch that began elsewhere
            if (e.phase == eng::TouchPhase::Ended) {
                dragging_ = false;
                stage_->setFocus(nullptr);
                canvas_->invalidate();  // drawn finely, now that it rests
            }
            const float yaw = dragYaw_ + (e.x - e.xStart) * kDegreesPerUnit;
            const float pitch = dragPitch_ + (e.y - e.yStart) * kDegreesPerUnit;
            if (yaw != view_.yaw || pitch != view_.pitch) {
                setTurn(yaw, pitch);
                if (onTurn) onTurn();
            }
            break;
        }
        case eng::TouchPhase::Cancelled:
            if (dragging_) {
                stage_->setFocus(nullptr);
                canvas_->invalidate();
            }
            dragging_ = false;
            break;
    }
    return true;
}

}  // namespace quindle
