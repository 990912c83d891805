#include "signcheck/Attempt.h"

#include <algorithm>
#include <cmath>

#include "signcheck/Reference.h"

namespace signcheck {

namespace {

// How long before a J or Z sets off the hand must show the sign's shape, in at least a third of
// its frames.
constexpr double kSetOffMs = 300;

}  // namespace

Features featuresOf(const Hand& hand) {
    Features f = featuresOf(hand.world);
    Features picture = featuresOf(signerFrame(hand.image));
    f.pointing = picture.pointing;
    f.facing = picture.facing;
    // The picture shows where the thumb and the fingertips are far better than the metric points
    // do (those guess at depth): how they meet, and so where the thumb lies.
    f.thumbTip = picture.thumbTip;
    f.tipHeight = picture.tipHeight;
    f.tipGap = picture.tipGap;
    f.touchesThumb = picture.touchesThumb;
    f.thumbAcross = picture.thumbAcross;
    f.thumbRise = picture.thumbRise;
    f.indexPointing = picture.indexPointing;
    f.tipsApart = picture.tipsApart;
    f.spread = picture.spread;
    f.thumb = picture.thumb;
    f.thumbFinger = picture.thumbFinger;
    f.tipsOnThumb = picture.tipsOnThumb;
    return f;
}

Attempt::Attempt(std::string sign, bool leftHanded)
    : sign_(std::move(sign)), leftHanded_(leftHanded), moving_(movingTip(sign_) >= 0), target_(reference(sign_)) {}

void Attempt::reset() {
    track_.clear();
    shapes_.clear();
    hold_.reset();
    movedAccepted_ = false;
}

Attempt::State Attempt::update(double ms, const std::optional<Hand>& seen) {
    State s;
    if (!seen || !target_ || !finite(seen->image) || !finite(seen->world) || !std::isfinite(ms)) {
        track_.clear();
        shapes_.clear();
        hold_.update(false, ms);
        s.accepted = accepted();
        s.progress = accepted() ? 1 : 0;
        return s;
    }
    if (auto problem = placementProblem(*seen)) {
        // Its shape is not judged from where it is: the place first, no finger to fix.
        track_.clear();
        shapes_.clear();
        hold_.update(false, ms);
        s.corrections = {Correction{*problem}};
        s.accepted = accepted();
        s.progress = accepted() ? 1 : 0;
        if (s.accepted) s.corrections.clear();
        return s;
    }
    Hand hand = *seen;
    if (leftHanded_) hand.world = mirrored(hand.world), hand.image = mirrored(hand.image);
    Features now = featuresOf(hand);
    if (!shapes_.empty() && shapes_.back().first > ms) shapes_.clear();  // the track starts again too
    track_.add(ms, signerFrame(hand.image));
    shapes_.emplace_back(ms, now);
    while (shapes_.front().first < track_.frames().front().ms) shapes_.pop_front();

    Verdict shape = judge(now, *target_);
    MovementVerdict movement = judgeMovement(track_, sign_);
    s.corrections = shape.corrections;
    if (movement.correction && (moving_ || shape.right)) s.corrections.push_back(*movement.correction);
    if (!moving_) {
        s.right = shape.right && movement.right;
        s.justAccepted = hold_.update(s.right, ms);
        s.progress = hold_.progress(ms);
    } else {
        // The movement counts when the hand had the sign's shape as it set off (J and Z), or
        // has it now (10's shake keeps it throughout). It is accepted as soon as it is made.
        bool shapeRight = shape.right;
        if (movement.start >= 0) {
            // Judged over the moment before the stroke, not at its one first frame: a reading
            // of the thumb can flicker from one frame to the next while the hand holds still.
            double startMs = track_.frames()[size_t(movement.start)].ms;
            int frames = 0, right = 0;
            for (const auto& [at, f] : shapes_)
                if (at <= startMs && at >= startMs - kSetOffMs) ++frames, right += judge(f, *target_).right;
            shapeRight = frames > 0 && 3 * right >= frames;
        }
        s.right = movement.right && shapeRight;
        s.justAccepted = s.right && !movedAccepted_;
        movedAccepted_ = movedAccepted_ || s.right;
        s.progress = movedAccepted_ ? 1 : 0;
    }
    s.accepted = accepted();
    if (s.right || s.accepted) s.corrections.clear();
    return s;
}

}  // namespace signcheck
