// A drawn path is compared as a shape: seen from the camera (x and y of the picture), resampled
// to evenly spaced points along its length (which takes out the pace), moved to its centre and
// scaled to a unit spread (place and size), and turned by up to kRollDeg to fit (a hand held a
// little askew draws a little askew). Where it starts is searched: the still shape before the
// movement and what came before it are not part of it.
#include "signcheck/Movement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "hand/Landmarks.h"

namespace signcheck {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSamples = 32;
constexpr float kRollDeg = 30;
// A drawn path this many times shorter or longer than the sign's (in palm lengths) is not it.
constexpr float kShortest = 0.4f, kLongest = 3.0f;
// The shake: legs of a twist to and fro of at least this many degrees, at least this many of them.
constexpr float kSwingDeg = 15;
constexpr int kSwings = 3;
// The tip has come to rest once it stays this close (palm lengths) to where it stops.
constexpr float kRest = 0.08f;

struct P2 {
    float x = 0, y = 0;
};
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
P2 operator*(P2 a, float k) { return {a.x * k, a.y * k}; }
float norm(P2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

float pathLength(const std::vector<P2>& p) {
    float l = 0;
    for (size_t i = 1; i < p.size(); ++i) l += norm(p[i] - p[i - 1]);
    return l;
}

// kSamples points evenly spaced along the path, centred, of unit root-mean-square radius.
// Empty when the path has no length.
std::vector<P2> normalizedPath(const std::vector<P2>& p) {
    float total = pathLength(p);
    if (p.size() < 2 || !(total > 0)) return {};
    std::vector<P2> out;
    size_t i = 1;
    float done = 0;  // length up to p[i - 1]
    for (int k = 0; k < kSamples; ++k) {
        float at = total * float(k) / float(kSamples - 1);
        while (i + 1 < p.size() && done + norm(p[i] - p[i - 1]) < at) done += norm(p[i] - p[i - 1]), ++i;
        float seg = norm(p[i] - p[i - 1]);
        float t = seg > 0 ? std::clamp((at - done) / seg, 0.f, 1.f) : 0.f;
        out.push_back(p[i - 1] + (p[i] - p[i - 1]) * t);
    }
    P2 mean;
    for (P2 q : out) mean = mean + q * (1.f / kSamples);
    float spread = 0;
    for (P2& q : out) q = q - mean, spread += (q.x * q.x + q.y * q.y) / kSamples;
    spread = std::sqrt(spread);
    for (P2& q : out) q = q * (1 / spread);
    return out;
}

// The root-mean-square distance between two normalized paths, the second turned by the best
// angle up to kRollDeg.
float pathDistance(const std::vector<P2>& ref, const std::vector<P2>& seen) {
    float sdot = 0, scross = 0;
    for (int k = 0; k < kSamples; ++k) {
        sdot += seen[k].x * ref[k].x + seen[k].y * ref[k].y;
        scross += seen[k].x * ref[k].y - seen[k].y * ref[k].x;
    }
    float a = std::clamp(std::atan2(scross, sdot), -kRollDeg * kPi / 180, kRollDeg * kPi / 180);
    float c = std::cos(a), s = std::sin(a), sum = 0;
    for (int k = 0; k < kSamples; ++k) {
        P2 t{c * seen[k].x - s * seen[k].y, s * seen[k].x + c * seen[k].y};
        P2 d = t - ref[k];
        sum += d.x * d.x + d.y * d.y;
    }
    return std::sqrt(sum / kSamples);
}

float palmLength(const Landmarks& h) { return length(h[fingerPoint(Finger::Middle, 0)] - h[kWrist]); }

// The sign's path as the camera sees it, normalized, and its length in palm lengths.
struct ReferencePath {
    hand::Motion motion = hand::Motion::None;
    std::vector<P2> shape;
    float length = 0;
};

const ReferencePath& referencePath(const std::string& sign) {
    static std::mutex mutex;
    static std::map<std::string, ReferencePath> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(sign);
    if (it != cache.end()) return it->second;
    ReferencePath r;
    if (const hand::Pose* pose = hand::signs().find(sign)) {
        r.motion = pose->motion;
        int tipIndex = movingTip(sign);
        if (r.motion != hand::Motion::None && r.motion != hand::Motion::Shake && tipIndex >= 0) {
            std::vector<P2> path;
            std::vector<hand::Landmarks> frames = hand::motionPath(*pose, 120);
            for (const hand::Landmarks& f : frames) path.push_back({f[tipIndex].x, f[tipIndex].y});
            const hand::Landmarks& f0 = frames.front();
            float palm = hand::length(f0[9] - f0[0]);
            r.shape = normalizedPath(path);
            r.length = pathLength(path) / palm;
        }
    }
    return cache.emplace(sign, r).first->second;
}

// The hand's twist about its own long axis in each frame, from the first frame's, in degrees.
std::vector<float> twists(const std::deque<Track::Frame>& frames) {
    std::vector<float> out;
    if (frames.empty()) return out;
    Point first = palmFrame(frames.front().hand).out;
    for (const Track::Frame& f : frames) {
        PalmFrame pf = palmFrame(f.hand);
        Point a = first - pf.up * dot(first, pf.up), b = pf.out - pf.up * dot(pf.out, pf.up);
        out.push_back(std::atan2(dot(cross(a, b), pf.up), dot(a, b)) * 180 / kPi);
    }
    return out;
}

// Legs of at least kSwingDeg, alternately one way and the other.
int swings(const std::vector<float>& angles) {
    if (angles.empty()) return 0;
    int legs = 0, dir = 0;
    float extreme = angles.front();
    for (float a : angles) {
        if (dir == 0) {
            if (std::abs(a - extreme) >= kSwingDeg) dir = a > extreme ? 1 : -1, extreme = a, legs = 1;
        } else if ((a - extreme) * float(dir) > 0) {
            extreme = a;
        } else if (std::abs(a - extreme) >= kSwingDeg) {
            dir = -dir, extreme = a, ++legs;
        }
    }
    return legs;
}

float medianPalm(const std::deque<Track::Frame>& frames) {
    std::vector<float> l;
    for (const Track::Frame& f : frames) l.push_back(palmLength(f.hand));
    std::nth_element(l.begin(), l.begin() + long(l.size() / 2), l.end());
    return l[l.size() / 2];
}

MovementVerdict judgeStill(const std::deque<Track::Frame>& frames) {
    MovementVerdict v;
    v.right = true;
    if (frames.empty()) return v;
    const Landmarks& now = frames.back().hand;
    float reach = kStillReach * palmLength(now), moved = 0;
    for (auto it = frames.rbegin(); it != frames.rend() && frames.back().ms - it->ms <= kStillMs; ++it)
        for (int i : {0, 4, 8, 12, 16, 20}) moved = std::max(moved, length(it->hand[i] - now[i]));
    if (moved > reach) v = {false, Correction{Correction::Kind::HoldStill, Finger::Index}};
    return v;
}

MovementVerdict judgePath(const std::deque<Track::Frame>& frames, const ReferencePath& ref, int tipIndex) {
    MovementVerdict v;
    v.distance = 1e9f;
    if (frames.size() < 4 || ref.shape.empty()) return v;
    float palm = medianPalm(frames);
    // The tip's path, lightly smoothed.
    std::vector<P2> path;
    for (size_t i = 0; i < frames.size(); ++i) {
        auto at = [&](int k) {
            const Point& p = frames[size_t(std::clamp(k, 0, int(frames.size()) - 1))].hand[tipIndex];
            return P2{p.x, p.y};
        };
        int k = int(i);
        path.push_back(at(k - 1) * 0.25f + at(k) * 0.5f + at(k + 1) * 0.25f);
    }
    // Where the tip came to rest at the end.
    int end = int(path.size()) - 1;
    while (end > 0 && norm(path[end - 1] - path.back()) < kRest * palm) --end;
    for (int start = 0; start + 3 <= end; ++start) {
        std::vector<P2> part(path.begin() + start, path.begin() + end + 1);
        float l = pathLength(part) / palm;
        if (l < kShortest * ref.length || l > kLongest * ref.length) continue;
        std::vector<P2> shape = normalizedPath(part);
        if (shape.empty()) continue;
        float d = pathDistance(ref.shape, shape);
        if (d < v.distance) v.distance = d, v.start = start;
    }
    v.right = v.distance < kPathTolerance;
    if (!v.right) v.start = -1;
    return v;
}

}  // namespace

void Track::add(double ms, const Landmarks& hand) {
    if (!std::isfinite(ms) || !finite(hand)) return;
    if (!frames_.empty() && ms < frames_.back().ms) frames_.clear();
    frames_.push_back({ms, hand});
    while (frames_.back().ms - frames_.front().ms > kKeepMs) frames_.pop_front();
}

int movingTip(const std::string& sign) {
    const hand::Pose* pose = hand::signs().find(sign);
    if (!pose) return -1;
    switch (pose->motion) {
        case hand::Motion::None: return -1;
        case hand::Motion::J: return tip(Finger::Pinky);
        case hand::Motion::Z: return tip(Finger::Index);
        case hand::Motion::Shake: return tip(Finger::Thumb);
    }
    return -1;
}

MovementVerdict judgeMovement(const Track& track, const std::string& sign) {
    using K = Correction::Kind;
    if (!hand::signs().find(sign)) return {};
    const ReferencePath& ref = referencePath(sign);
    switch (ref.motion) {
        case hand::Motion::None: return judgeStill(track.frames());
        case hand::Motion::Shake: {
            MovementVerdict v;
            v.right = swings(twists(track.frames())) >= kSwings;
            if (!v.right) v.correction = Correction{K::Shake, Finger::Thumb};
            return v;
        }
        case hand::Motion::J:
        case hand::Motion::Z: {
            MovementVerdict v = judgePath(track.frames(), ref, movingTip(sign));
            if (!v.right)
                v.correction = ref.motion == hand::Motion::J ? Correction{K::DrawJ, Finger::Pinky}
                                                             : Correction{K::DrawZ, Finger::Index};
            return v;
        }
    }
    return {};
}

}  // namespace signcheck
