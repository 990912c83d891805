// Draws the sign pictures with the hand library's renderer, the same code that draws the live
// hand on the card: every sign at one scale, as raw RGBA ("RGBA W H\n" and the rows from the
// top), and the corner of each tile where its label covers least of the hand.
//
// Usage: quindle-signs OUT_DIR [SIZE [SIGN...]]
//   writes OUT_DIR/<sign>.rgba (SIZE px, default 1000) for the named signs (default: all) and,
//   when all are drawn, OUT_DIR/labels.json: {"a": "top-left", ...}.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hand/Landmarks.h"
#include "hand/Renderer.h"

namespace {

using namespace hand;

// The label's box as a share of the picture: a letter at its size over a 50-unit tile picture
// (a number's picture is larger, so its labels cover less).
constexpr float kLabelWidth = 0.5f, kLabelHeight = 0.46f;

// Millimetres across every picture: the open hand, wrist to fingertip, fills most of the height,
// and a fist is drawn at the same scale.
constexpr float kSpan = 210;
// Room the white halo and a margin need at each edge, in millimetres.
constexpr float kMargin = 5;

// How far a hand moves away from its label, at most, as a share of the span.
constexpr float kAway = 0.08f;

const char* const kCorners[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};

// The picture's square: centred on the hand as it is drawn (the start of a movement) and the
// movement's path beside it, at the common span.
// `room`: how far the hand could move across and up or down and still fit.
Framing pictureFraming(const Pose& pose, std::string& error, float room[2]) {
    Skeleton s = skeleton(pose);
    Rigid start = motionAt(pose, 0);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    auto grow = [&](Vec3 p, float r) {
        lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r)};
        hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r)};
    };
    for (const auto& chain : s.bones)
        for (const Capsule& c : chain) grow(start * c.a, c.ra), grow(start * c.b, c.rb);
    for (const Capsule& c : s.palm) grow(start * c.a, c.ra), grow(start * c.b, c.rb);
    for (Vec3 p : motionTrail(pose).points) grow(p, 8);
    Framing f;
    f.centre = (lo + hi) * 0.5f;
    f.span = kSpan;
    float need = std::max(hi.x - lo.x, hi.y - lo.y) + 2 * kMargin;
    if (need > kSpan) error = "needs " + std::to_string(int(std::ceil(need))) + " mm across";
    room[0] = std::max(0.0f, kSpan - 2 * kMargin - (hi.x - lo.x));
    room[1] = std::max(0.0f, kSpan - 2 * kMargin - (hi.y - lo.y));
    return f;
}

// How much of what tells a sign from its look-alikes a label in each corner would hide: the
// hand's coverage under the box, the thumb, the fingertips and a movement's path weighing most
// and the forearm least.
std::vector<float> cornerCosts(const Pose& pose, const Framing& framing, const Picture& pic) {
    const int size = pic.width;
    const float px = float(size) / framing.span;
    auto onPicture = [&](Vec3 p) {
        Vec3 q = p - framing.centre;
        return std::pair<float, float>{q.x * px + size * 0.5f, size * 0.5f - q.y * px};
    };
    Skeleton s = skeleton(pose);
    std::vector<std::pair<float, float>> marks;  // the thumb's joints, the fingertips, the path
    for (int k : {2, 3, 4, 8, 12, 16, 20}) marks.push_back(onPicture(s.landmarks[size_t(k)]));
    const std::vector<Vec3> trail = motionTrail(pose).points;
    for (size_t i = 0; i < trail.size(); i += 6) marks.push_back(onPicture(trail[i]));
    // Past the wrist, along the forearm, nothing tells the signs apart.
    auto [wx, wy] = onPicture(s.landmarks[0]);
    auto [ex, ey] = onPicture(s.landmarks[0] + s.forearmAxis * 10);
    const float ax = ex - wx, ay = ey - wy;
    const float reach = 0.07f * float(size);
    const int bw = int(kLabelWidth * float(size)), bh = int(kLabelHeight * float(size));
    std::vector<float> costs;
    for (int c = 0; c < 4; ++c) {
        const int x0 = c % 2 ? size - bw : 0, y0 = c / 2 ? size - bh : 0;
        double cost = 0;
        for (int y = y0; y < y0 + bh; y += 2)
            for (int x = x0; x < x0 + bw; x += 2) {
                float a = pic.rgba[(size_t(y) * size + x) * 4 + 3] / 255.0f;
                if (a <= 0) continue;
                float weight = (float(x) - wx) * ax + (float(y) - wy) * ay > 0 ? 0.15f : 1.0f;
                for (auto [mx, my] : marks) {
                    float d2 = (float(x) - mx) * (float(x) - mx) + (float(y) - my) * (float(y) - my);
                    weight += 6 * std::exp(-d2 / (reach * reach));
                }
                cost += a * weight;
            }
        costs.push_back(float(cost * 4 / (double(size) * size)));
    }
    return costs;
}

bool writeRgba(const std::string& path, const Picture& pic) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "RGBA %d %d\n", pic.width, pic.height);
    bool ok = std::fwrite(pic.rgba.data(), 1, pic.rgba.size(), f) == pic.rgba.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [SIZE [SIGN...]]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const int size = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (size < 16 || size > 4096) {
        std::fprintf(stderr, "quindle-signs: size %s out of range (16..4096)\n", argv[2]);
        return 2;
    }
    if (signs().poses().empty()) {
        std::fprintf(stderr, "quindle-signs: the pose table: %s\n", signsError().c_str());
        return 1;
    }
    std::vector<const Pose*> wanted;
    for (int i = 3; i < argc; ++i) {
        const Pose* p = signs().find(argv[i]);
        if (!p) {
            std::fprintf(stderr, "quindle-signs: no sign %s\n", argv[i]);
            return 2;
        }
        wanted.push_back(p);
    }
    const bool all = wanted.empty();
    if (all)
        for (const Pose& p : signs().poses()) wanted.push_back(&p);

    HandRenderer renderer(int(std::max(1u, std::thread::hardware_concurrency())));
    DrawOptions options;
    options.supersample = 3;
    options.meshCell = 0.8f;
    std::string labels = "{\n";
    DrawOptions quick;
    quick.supersample = 1;
    for (const Pose* p : wanted) {
        std::string error;
        float room[2];
        Framing framing = pictureFraming(*p, error, room);
        if (!error.empty()) {
            std::fprintf(stderr, "quindle-signs: %s does not fit the picture: %s\n", p->sign.c_str(), error.c_str());
            return 1;
        }
        // The label's corner from a small drawing; then the hand moves a little away from it,
        // where there is room, and is drawn at full size.
        Picture pic;
        renderer.draw(*p, View{}, framing, 200, pic, quick);
        std::vector<float> costs = cornerCosts(*p, framing, pic);
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (costs[size_t(c)] < costs[size_t(best)] - 1e-4f) best = c;
        const float away = kAway * kSpan;
        framing.centre.x += (best % 2 ? 1 : -1) * std::min(room[0] / 2, away);
        framing.centre.y += (best / 2 ? -1 : 1) * std::min(room[1] / 2, away);
        renderer.draw(*p, View{}, framing, size, pic, options);
        if (!writeRgba(out + "/" + p->sign + ".rgba", pic)) {
            std::fprintf(stderr, "quindle-signs: can't write %s/%s.rgba\n", out.c_str(), p->sign.c_str());
            return 1;
        }
        labels += std::string(labels.size() > 2 ? ",\n" : "") + "  \"" + p->sign + "\": \"" + kCorners[best] + "\"";
    }
    labels += "\n}\n";
    if (all) {
        std::ofstream f(out + "/labels.json");
        f << labels;
        if (!f.flush()) {
            std::fprintf(stderr, "quindle-signs: can't write %s/labels.json\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
