// One sign asked of the learner, frame after frame: the handshape judged on each frame, the
// movement over the last seconds (J and Z drawn in the air, 10's shake, every other sign held
// still), and the short hold that accepts a still sign. What a screen needs from one call per
// camera result.
//
//     signcheck::Attempt attempt("j", leftHanded);
//     auto state = attempt.update(nowMs, watcher.latest().hand);
//     if (state.justAccepted) playGoodSound();
//     else if (!state.corrections.empty()) show(state.corrections.front());
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "signcheck/HandTracker.h"
#include "signcheck/Movement.h"

namespace signcheck {

// The features of a tracked hand: its shape from the network's metric points, which way it
// points and faces from its picture-plane points (each the network's better reading of it, on
// the app's own sign pictures).
Features featuresOf(const Hand& hand);

class Attempt {
public:
    // `sign` as the hand library names it ("a".."z", "1".."10"); a left-handed learner's hand is
    // mirrored before it is judged.
    explicit Attempt(std::string sign, bool leftHanded = false);

    struct State {
        bool right = false;         // this frame is right: shape and movement
        bool accepted = false;      // accepted, and stays so until reset()
        bool justAccepted = false;  // on the one update where it became accepted
        // What to change, most important first; empty when right or when no hand is seen.
        std::vector<Correction> corrections;
        double progress = 0;  // 0 to 1 through the hold, for a ring on screen
    };
    // The newest camera result at `ms` (nothing: no hand in the picture; a hand with a point that
    // is not a number counts as none). Times must not go back.
    State update(double ms, const std::optional<Hand>& hand);
    // Starts the sign afresh (not accepted, no movement seen).
    void reset();

    const std::string& sign() const { return sign_; }
    bool accepted() const { return moving_ ? movedAccepted_ : hold_.accepted(); }

private:
    std::string sign_;
    bool leftHanded_;
    bool moving_;  // J, Z or 10
    std::optional<Features> target_;
    Track track_;
    std::deque<std::pair<double, Features>> shapes_;  // the features of the track's frames
    HoldTimer hold_;                                  // a still sign's
    bool movedAccepted_ = false;                      // a moving sign's
};

}  // namespace signcheck
