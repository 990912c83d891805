// The hand over time: J and Z are drawn in the air (the little finger's tip draws a J, the
// first finger's a Z), 10 shakes, and every other sign is held still. A Track keeps the last
// few seconds of the learner's hand; judgeMovement() compares the path of the moving tip with
// the one the hand library's sign makes, whatever its size, place and speed.
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "signcheck/SignJudge.h"

namespace signcheck {

// The learner's hand in recent frames.
class Track {
public:
    // Frames older than this before the newest are forgotten: a movement is judged over at
    // most these last seconds (a slow J or Z still fits).
    static constexpr double kKeepMs = 3500;

    // `hand` in the signer's frame as seen from the camera: x toward the signer's left (the
    // right of an unmirrored picture), y up, any unit (pixels will do); a right hand (mirror a
    // left hand first). Frames must come in time order; an older one clears the track first, and
    // one with a time or point that is not a number is left out.
    void add(double ms, const Landmarks& hand);
    void clear() { frames_.clear(); }

    struct Frame {
        double ms = 0;
        Landmarks hand;
    };
    const std::deque<Frame>& frames() const { return frames_; }

private:
    std::deque<Frame> frames_;
};

struct MovementVerdict {
    // The sign's movement made (J, Z, 10), or the hand held still (every other sign).
    bool right = false;
    // Else what to do: draw the J or the Z, shake, or hold still.
    std::optional<Correction> correction;
    // For J and Z: how far the best stretch of the path is from the sign's, after size, place
    // and pace are taken out (0 the same; below kPathTolerance it passes).
    float distance = 0;
    // For J and Z: the frame where the matched stretch starts (its shape is the sign's
    // starting shape); -1 when nothing matched.
    int start = -1;
};

// How far a drawn path may be from the sign's (root mean square of the points' distance, in
// units of the path's own spread).
constexpr float kPathTolerance = 0.3f;
// A still sign's hand moves less than this (palm lengths) over the last kStillMs.
constexpr float kStillReach = 0.15f;
constexpr double kStillMs = 600;

// Judges the movement of `sign` on `track`. Nothing is right for a sign the hand library
// does not know.
MovementVerdict judgeMovement(const Track& track, const std::string& sign);

// The tip a moving sign draws with (the little finger's for J, the first finger's for Z, the
// thumb's for 10); -1 for a still sign or an unknown one.
int movingTip(const std::string& sign);

}  // namespace signcheck
