// Forward kinematics over an adult hand's measurements (a hand about 190 mm from the wrist crease
// to the middle fingertip and 85 mm across the knuckles).
#include "hand/Skeleton.h"

namespace hand {
namespace {

struct FingerGeometry {
    Vec3 mcp;                // knuckle centre in the palm frame
    Vec3 metacarpalBase;     // where its metacarpal starts, near the wrist
    float tilt;              // degrees toward the thumb of the straight finger lying against its neighbours
    float length[3];         // proximal, middle, distal (the distal to the very tip)
    float radius[4];         // at the knuckle, middle joint, end joint, tip
    float metacarpalRadius;  // the palm's thickness over this bone
};

// Index, middle, ring, pinky. Neighbouring knuckles sit a little more than the sum of their
// radii apart, so fingers held together touch without passing into each other.
const FingerGeometry kFingers[4] = {
    {{26.0f, 84.0f, 1.5f}, {13.0f, 14.0f, -0.5f}, -1.2f, {40, 24, 23}, {9.3f, 8.6f, 7.9f, 7.3f}, 10.5f},
    {{7.0f, 88.0f, 0.0f}, {4.0f, 14.0f, -1.5f}, 0.0f, {45, 28, 25}, {9.5f, 8.8f, 8.1f, 7.5f}, 11.0f},
    {{-11.5f, 85.0f, 1.0f}, {-5.5f, 14.0f, -0.5f}, 1.2f, {42, 27, 24}, {9.0f, 8.3f, 7.6f, 7.0f}, 10.5f},
    {{-29.0f, 77.0f, 3.5f}, {-14.5f, 15.0f, 1.0f}, 2.5f, {33, 19, 21}, {8.0f, 7.4f, 6.8f, 6.3f}, 9.5f},
};

// The thumb's base joint, its bones (metacarpal, proximal, distal to the very tip) and radii.
const Vec3 kThumbCmc = {19.0f, 20.0f, 9.0f};
const float kThumbLength[3] = {44, 30, 27};
const float kThumbRadius[4] = {11.5f, 10.0f, 9.0f, 8.4f};
// At rest (every angle 0) the thumb lies along the side of the index, a little out from it, with
// its nail facing out to the side.
const Vec3 kThumbAlong = normalize({0.47f, 0.87f, 0.16f});
const Vec3 kThumbNail = [] {
    Vec3 out = {0.85f, -0.25f, -0.45f};
    return normalize(out - kThumbAlong * dot(out, kThumbAlong));
}();

const Limits kLimits[kDofs] = {
    {radians(-45), radians(70)},
    {radians(-15), radians(85)},
    {radians(-45), radians(75)},
    {radians(-20), radians(75)},
    {radians(-30), radians(90)},
    // index
    {radians(-25), radians(100)},
    {radians(-15), radians(25)},
    {radians(-5), radians(115)},
    {radians(-15), radians(90)},
    // middle
    {radians(-25), radians(100)},
    {radians(-15), radians(15)},
    {radians(-5), radians(115)},
    {radians(-15), radians(90)},
    // ring
    {radians(-25), radians(100)},
    {radians(-25), radians(15)},
    {radians(-5), radians(115)},
    {radians(-15), radians(90)},
    // pinky
    {radians(-25), radians(100)},
    {radians(-35), radians(12)},
    {radians(-5), radians(115)},
    {radians(-15), radians(90)},
};

const char* const kDofNames[kDofs] = {
    "thumb base flexion", "thumb base abduction", "thumb base roll",    "thumb knuckle",   "thumb end joint",
    "index knuckle",      "index spread",         "index middle joint", "index end joint", "middle knuckle",
    "middle spread",      "middle middle joint",  "middle end joint",   "ring knuckle",    "ring spread",
    "ring middle joint",  "ring end joint",       "pinky knuckle",      "pinky spread",    "pinky middle joint",
    "pinky end joint",
};

const Vec3 kX = {1, 0, 0}, kY = {0, 1, 0}, kZ = {0, 0, 1};

}  // namespace

const Limits& limits(int dof) { return kLimits[dof]; }
const char* dofName(int dof) { return kDofNames[dof]; }

Hold holdFromDegrees(float turn, float tilt, float roll, float wristFlex, float wristDev) {
    Hold h;
    h.forearm = rotation(kZ, radians(roll)) * rotation(kX, radians(tilt)) * rotation(kY, radians(turn));
    h.wristFlex = radians(wristFlex);
    h.wristDev = radians(wristDev);
    return h;
}

Mat3 palmRotation(const Hold& h) { return h.forearm * rotation(kZ, -h.wristDev) * rotation(kX, h.wristFlex); }

Skeleton forwardKinematics(const Hold& hold, const JointAngles& q) {
    Skeleton s;
    s.palmFrame = palmRotation(hold);
    s.forearmFrame = hold.forearm;
    const Mat3& P = s.palmFrame;
    s.landmarks[0] = {0, 0, 0};

    // Thumb: the base joint turns the whole chain; the knuckle and end joint bend toward the pad.
    {
        Mat3 cmc = rotation(kZ, q[kThumbCmcFlex]) * rotation(normalize(cross(kThumbAlong, kZ)), q[kThumbCmcAbd]) *
                   rotation(kThumbAlong, q[kThumbCmcRoll]);
        Vec3 along = cmc * kThumbAlong, nail = cmc * kThumbNail;
        Vec3 joint = kThumbCmc;
        const float bend[3] = {0, q[kThumbMcp], q[kThumbIp]};
        for (int k = 0; k < 3; ++k) {
            if (bend[k] != 0) {
                Mat3 b = rotation(normalize(cross(nail, along)), bend[k]);
                along = b * along;
                nail = b * nail;
            }
            float len = kThumbLength[k] - (k == 2 ? kThumbRadius[3] : 0);
            Vec3 next = joint + along * len;
            s.bones[kThumb][k] = {P * joint, P * next, kThumbRadius[k], kThumbRadius[k + 1]};
            Vec3 side = normalize(cross(along, nail));
            s.frames[kThumb][k] = {P * along, P * -nail, P * side};
            s.landmarks[1 + k] = P * joint;
            joint = next;
        }
        s.landmarks[4] = P * (joint + along * kThumbRadius[3]);
    }

    // Fingers: the knuckle spreads in the palm plane and, with the two other joints, bends in the
    // plane of the finger and the palm's normal.
    for (int f = kIndex; f <= kPinky; ++f) {
        const FingerGeometry& g = kFingers[f - kIndex];
        float spread = radians(g.tilt) + q[fingerDof(f, kMcpAbd)];
        Vec3 straight = {std::sin(spread), std::cos(spread), 0};
        Vec3 side = normalize(cross(straight, kZ));
        float angle = 0;
        const float bend[3] = {q[fingerDof(f, kMcpFlex)], q[fingerDof(f, kPip)], q[fingerDof(f, kDip)]};
        Vec3 joint = g.mcp;
        int lm = baseLandmark(f);
        for (int k = 0; k < 3; ++k) {
            angle += bend[k];
            Vec3 along = straight * std::cos(angle) + kZ * std::sin(angle);
            Vec3 pad = straight * -std::sin(angle) + kZ * std::cos(angle);
            float len = g.length[k] - (k == 2 ? g.radius[3] : 0);
            Vec3 next = joint + along * len;
            s.bones[f][k] = {P * joint, P * next, g.radius[k], g.radius[k + 1]};
            s.frames[f][k] = {P * along, P * pad, P * side};
            s.landmarks[lm + k] = P * joint;
            joint = next;
            if (k == 2) s.landmarks[lm + 3] = P * (joint + along * g.radius[3]);
        }
        s.palm[f - kIndex] = {P * g.metacarpalBase, P * g.mcp, g.metacarpalRadius, g.metacarpalRadius * 0.95f};
    }
    // The heel under the little finger and the carpal block across the wrist.
    s.palm[4] = {P * Vec3{-17.0f, 16.0f, 3.5f}, P * Vec3{-25.0f, 58.0f, 3.0f}, 10.5f, 9.5f};
    s.palm[5] = {P * Vec3{-11.0f, 9.0f, 0.5f}, P * Vec3{12.0f, 9.0f, 0.5f}, 14.0f, 14.0f};
    s.palm[6] = {P * Vec3{-26.0f, 67.0f, 6.5f}, P * Vec3{23.0f, 72.0f, 6.5f}, 8.5f, 8.5f};

    s.forearmAxis = s.forearmFrame * normalize(Vec3{0, -1, -0.04f});
    return s;
}

}  // namespace hand
