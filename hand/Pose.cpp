// Contact sites, their gaps, and blending between poses.
#include "hand/Pose.h"

#include "hand/Geometry.h"

namespace hand {
namespace {

const char kChainLetter[kChains] = {'T', 'I', 'M', 'R', 'P'};
const char* const kThumbBones[3] = {"meta", "prox", "dist"};
const char* const kFingerBones[3] = {"prox", "mid", "dist"};

// The capsules a site stands for: one bone, a fingertip as a ball, or the palm's masses.
int siteCapsules(const Skeleton& s, const Site& site, Capsule* out) {
    switch (site.kind) {
        case Site::Kind::Bone: out[0] = s.bones[site.chain][site.bone]; return 1;
        case Site::Kind::Tip: {
            Vec3 c = tipCentre(s, site.chain);
            float r = tipRadius(s, site.chain);
            out[0] = {c, c, r, r};
            return 1;
        }
        case Site::Kind::Palm:
            for (size_t i = 0; i < s.palm.size(); ++i) out[i] = s.palm[i];
            return int(s.palm.size());
    }
    return 0;
}

struct Closest {
    float gap;
    Vec3 pa, pb;  // the nearest surface points
};

Closest closestSites(const Skeleton& s, const Site& a, const Site& b) {
    Capsule ca[8], cb[8];
    int na = siteCapsules(s, a, ca), nb = siteCapsules(s, b, cb);
    Closest best{1e9f, {}, {}};
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
            SegmentPair sp = closestOnSegments(ca[i].a, ca[i].b, cb[j].a, cb[j].b);
            float ra = ca[i].ra + (ca[i].rb - ca[i].ra) * sp.s;
            float rb = cb[j].ra + (cb[j].rb - cb[j].ra) * sp.t;
            float gap = sp.distance - ra - rb;
            if (gap < best.gap) {
                Vec3 dir = normalize(sp.q - sp.p);
                best = {gap, sp.p + dir * ra, sp.q - dir * rb};
            }
        }
    return best;
}

}  // namespace

std::string siteName(const Site& s) {
    if (s.kind == Site::Kind::Palm) return "palm";
    std::string n(1, kChainLetter[s.chain]);
    if (s.kind == Site::Kind::Tip) return n + ".tip";
    return n + "." + (s.chain == kThumb ? kThumbBones : kFingerBones)[s.bone];
}

std::string contactName(const Contact& c) { return siteName(c.a) + "=" + siteName(c.b); }

float surfaceGap(const Skeleton& s, const Site& a, const Site& b) { return closestSites(s, a, b).gap; }

Vec3 contactPoint(const Skeleton& s, const Site& a, const Site& b) {
    Closest c = closestSites(s, a, b);
    return (c.pa + c.pb) * 0.5f;
}

Pose interpolate(const Pose& a, const Pose& b, float t) {
    t = clamp01(t);
    Pose p = t < 0.5f ? a : b;
    for (int i = 0; i < kDofs; ++i) {
        p.angles[i] = a.angles[i] + (b.angles[i] - a.angles[i]) * t;
        p.written[i] = a.written[i] + (b.written[i] - a.written[i]) * t;
    }
    p.hold.forearm = toMat3(slerp(toQuat(a.hold.forearm), toQuat(b.hold.forearm), t));
    p.hold.wristFlex = a.hold.wristFlex + (b.hold.wristFlex - a.hold.wristFlex) * t;
    p.hold.wristDev = a.hold.wristDev + (b.hold.wristDev - a.hold.wristDev) * t;
    p.motion = Motion::None;
    return p;
}

}  // namespace hand
