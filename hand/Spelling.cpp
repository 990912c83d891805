#include "hand/Spelling.h"

#include <algorithm>
#include <cmath>

#include "hand/Motion.h"

namespace hand {
namespace {

float ease(float t) { return smoothstep(0, 1, t); }

// The right hand slides toward the signer's right: -x in the signer's frame (a left hand is the
// mirror, made when it is drawn).
const Vec3 kSlideStep{-kSlideMm, 0, 0};

}  // namespace

Repeat repeatOf(const Pose& pose) {
    for (int c = kIndex; c <= kPinky; ++c)
        if (pose.extended[size_t(c)]) return Repeat::Slide;
    return Repeat::Bounce;
}

Spelling::Spelling(const std::string& word, float lettersPerSecond, const PoseTable& table)
    : rate_(std::clamp(lettersPerSecond, kSlowestRate, kFastestRate)) {
    for (char c : word) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c < 'a' || c > 'z') continue;
        const Pose* p = table.find(std::string(1, c));
        if (!p) continue;
        word_ += c;
        SpelledLetter l;
        l.letter = c;
        l.pose = p;
        letters_.push_back(l);
    }
    const float letterTime = 1 / rate_;
    float t = 0;
    for (size_t i = 0; i < letters_.size(); ++i) {
        SpelledLetter& l = letters_[i];
        const bool edge = i == 0 || i + 1 == letters_.size();
        const float hold = (edge ? kEdgeHoldShare : kHoldShare) * letterTime;
        l.start = t;
        l.end = t + hold;
        if (l.pose->motion != Motion::None) {
            const float movement = (l.pose->motion == Motion::Z ? kZMoveShare : kJMoveShare) * letterTime;
            l.moveFrom = t + hold / 3;
            l.moveTo = l.moveFrom + movement;
            l.end += movement;
        }
        if (i > 0 && letters_[i - 1].letter == l.letter && l.pose->motion == Motion::None) {
            l.repeat = repeatOf(*l.pose);
            const Vec3 before = letters_[i - 1].place;
            l.place = l.repeat == Repeat::Slide ? before + kSlideStep : before;
        }
        t = l.end + (i + 1 < letters_.size() ? kMoveShare * letterTime : 0);
    }
    duration_ = letters_.empty() ? 0 : letters_.back().end;

    // The framing: everything the hand covers while it spells the word, at the common scale
    // unless the word needs more room.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    auto grow = [&](Vec3 p, float r) {
        lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r)};
        hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r)};
    };
    for (const SpelledLetter& l : letters_) {
        const Skeleton s = skeleton(*l.pose);
        const int steps = l.pose->motion == Motion::None ? 1 : 9;
        for (int k = 0; k < steps; ++k) {
            Rigid m = motionAt(*l.pose, steps == 1 ? 0 : float(k) / float(steps - 1));
            m.t = m.t + l.place;
            for (Vec3 dip : {Vec3{}, Vec3{0, l.repeat == Repeat::Bounce ? -kBounceMm : 0, 0}}) {
                for (const auto& chain : s.bones)
                    for (const Capsule& c : chain) grow(m * c.a + dip, c.ra), grow(m * c.b + dip, c.rb);
                for (const Capsule& c : s.palm) grow(m * c.a + dip, c.ra), grow(m * c.b + dip, c.rb);
            }
        }
    }
    if (!letters_.empty()) {
        framing_.centre = (lo + hi) * 0.5f;
        const float margin = 12;
        framing_.span = std::max({framing_.span, hi.x - lo.x + 2 * margin, hi.y - lo.y + 2 * margin});
    }
}

float Spelling::movementSeconds(size_t i, float u) const {
    const Motion m = letters_[i].pose->motion;
    if (m == Motion::None || u <= 0) return 0;
    // The time into the movement's loop where it has come this far: the first such time.
    float lo = 0, hi = loopSeconds(m) * 0.999f;
    for (int k = 0; k < 40; ++k) {
        const float mid = (lo + hi) / 2;
        if (movementAt(m, mid) >= u) hi = mid;
        else
            lo = mid;
    }
    return hi;
}

Pose Spelling::endPose(size_t i) const {
    Pose p = *letters_[i].pose;
    if (p.motion == Motion::None) return p;
    // The movement's turn taken into the forearm: the still pose as the movement leaves it.
    p.hold.forearm = motionAt(p, 1).r * p.hold.forearm;
    p.motion = Motion::None;
    return p;
}

Vec3 Spelling::endOffset(size_t i) const {
    const SpelledLetter& l = letters_[i];
    return l.pose->motion == Motion::None ? l.place : l.place + motionAt(*l.pose, 1).t;
}

SpellingFrame Spelling::at(float seconds) const {
    SpellingFrame f;
    f.framing = framing_;
    if (letters_.empty()) return f;
    const float s = std::clamp(seconds, 0.0f, duration_);
    size_t i = 0;
    while (i + 1 < letters_.size() && letters_[i + 1].start <= s) ++i;
    const SpelledLetter& l = letters_[i];
    f.letter = int(i);
    if (s <= l.end) {
        f.pose = *l.pose;
        f.offset = l.place;
        if (l.pose->motion != Motion::None && s >= l.moveFrom) {
            f.t = s >= l.moveTo ? 1 : (s - l.moveFrom) / (l.moveTo - l.moveFrom);
            f.phase = s >= l.moveTo ? SpellingFrame::Phase::Hold : SpellingFrame::Phase::Movement;
            f.seconds = movementSeconds(i, f.t);
        }
    } else {
        const SpelledLetter& next = letters_[i + 1];
        const float u = (s - l.end) / (next.start - l.end);
        const float e = ease(u);
        f.phase = SpellingFrame::Phase::Move;
        f.t = u;
        f.offset = lerp(endOffset(i), next.place, e);
        if (next.repeat == Repeat::None) {
            f.pose = interpolate(endPose(i), *next.pose, e);
        } else {
            // The same shape again: the hand keeps it and marks the repeat.
            f.pose = *next.pose;
            if (next.repeat == Repeat::Bounce) f.offset.y -= kBounceMm * std::sin(u * kPi);
        }
    }
    f.framing.centre = framing_.centre - f.offset;
    return f;
}

}  // namespace hand
