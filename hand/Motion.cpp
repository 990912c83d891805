// J: the I hand moves down, then hooks toward the signer's left (the viewer's right) as the wrist
// twists. Z: the index draws a Z as the signer sees it, so the viewer sees it mirrored: across
// toward the viewer's left, down the diagonal, across again. 10: two quick twists to and fro.
#include "hand/Motion.h"

#include "hand/Landmarks.h"

namespace hand {
namespace {

constexpr float kHoldStart = 0.3f, kHoldEnd = 0.5f;
// 10's twist to each side, degrees: small, so the raised thumb stays in view above the fist.
constexpr float kShake = 18;

float moveSeconds(Motion m) {
    switch (m) {
        case Motion::None: return 0;
        case Motion::J: return 1.1f;
        case Motion::Z: return 1.5f;
        case Motion::Shake: return 0.9f;
    }
    return 0;
}

float ease(float t) { return smoothstep(0, 1, t); }

// Z's corners, relative to the hand's rest place.
const Vec3 kZ[4] = {{22, 20, 0}, {-22, 20, 0}, {22, -20, 0}, {-22, -20, 0}};

// The twist of the wrist turns the hand about the forearm's axis through the wrist.
Mat3 twist(const Pose& pose, float degreesTurned) {
    return rotation(normalize(pose.hold.forearm.cy), radians(degreesTurned));
}

int trackedLandmark(Motion m) { return m == Motion::J ? 20 : m == Motion::Z ? 8 : 4; }

Vec3 mirrored(Vec3 p, bool left) { return left ? Vec3{-p.x, p.y, p.z} : p; }

}  // namespace

Landmarks landmarks(const Pose& pose, bool leftHanded) {
    Landmarks out = skeleton(pose).landmarks;
    for (Vec3& p : out) p = mirrored(p, leftHanded);
    return out;
}

float loopSeconds(Motion m) { return m == Motion::None ? 0 : kHoldStart + moveSeconds(m) + kHoldEnd; }

float movementAt(Motion m, float seconds) {
    float loop = loopSeconds(m);
    if (loop <= 0) return 0;
    float t = std::fmod(std::max(0.0f, seconds), loop) - kHoldStart;
    return clamp01(t / moveSeconds(m));
}

Rigid motionAt(const Pose& pose, float u) {
    u = clamp01(u);
    Rigid r;
    switch (pose.motion) {
        case Motion::None: break;
        case Motion::J: {
            // Down first, then the hook: a quarter circle toward the thumb side with the twist.
            const float down = 34, hook = 20, split = 0.5f;
            if (u < split) {
                r.t = {0, -down * ease(u / split), 0};
            } else {
                float v = ease((u - split) / (1 - split));
                float a = v * kPi / 2;
                r.t = {hook * (1 - std::cos(a)), -down - hook * 0.6f * std::sin(a), 0};
                // The twist turns the hand about its wrist, wherever the wrist has moved to.
                r.r = twist(pose, 80 * v);
            }
            break;
        }
        case Motion::Z: {
            // Constant pace along the three strokes, easing in and out of each corner.
            float len[3], total = 0;
            for (int i = 0; i < 3; ++i) total += len[i] = length(kZ[i + 1] - kZ[i]);
            float s = u * total;
            int i = 0;
            while (i < 2 && s > len[i]) s -= len[i++];
            r.t = lerp(kZ[i], kZ[i + 1], ease(clamp01(s / len[i])));
            break;
        }
        case Motion::Shake: r.r = twist(pose, kShake * std::sin(2 * kPi * 2 * u)); break;
    }
    return r;
}

std::vector<Landmarks> motionPath(const Pose& pose, int frames, bool leftHanded) {
    std::vector<Landmarks> out;
    Landmarks still = skeleton(pose).landmarks;
    float loop = loopSeconds(pose.motion);
    int n = loop > 0 ? std::max(1, frames) : 1;
    for (int i = 0; i < n; ++i) {
        Rigid m = motionAt(pose, movementAt(pose.motion, loop * float(i) / float(n)));
        Landmarks l;
        for (size_t k = 0; k < l.size(); ++k) l[k] = mirrored(m * still[k], leftHanded);
        out.push_back(l);
    }
    return out;
}

MotionTrail motionTrail(const Pose& pose) {
    MotionTrail trail;
    if (pose.motion == Motion::None) return trail;
    Vec3 tip = skeleton(pose).landmarks[size_t(trackedLandmark(pose.motion))];
    // Beside the finger: J outside the little finger, Z to the left of the index and above its
    // tip, 10 above the raised thumb.
    Vec3 offset = pose.motion == Motion::J   ? Vec3{-40, 4, 0}
                  : pose.motion == Motion::Z ? Vec3{-30, 12, 0}
                                             : Vec3{0, 16, 0};
    const int n = 48;
    if (pose.motion == Motion::Shake) {
        // An arch over the thumb, across the picture: the thumb turns about its own length, so
        // its tip hardly moves on the picture, and the arrow shows the twist rather than the
        // tip's path.
        const float halfWidth = 22, rise = 6;
        for (int i = 0; i <= n; ++i) {
            float a = -1 + 2 * float(i) / n;
            trail.points.push_back(tip + offset + Vec3{halfWidth * a, rise * (1 - a * a), 0});
        }
        trail.bothWays = true;
        return trail;
    }
    // J's hook, with the twist, would carry the arrow back across the little finger it stands
    // beside: drawn narrower than the tip's path, it ends short of the finger.
    const float across = pose.motion == Motion::J ? 0.45f : 1.0f;
    for (int i = 0; i <= n; ++i) {
        Vec3 moved = motionAt(pose, float(i) / n) * tip - tip;
        moved.x *= across;
        trail.points.push_back(tip + moved + offset);
    }
    return trail;
}

}  // namespace hand
