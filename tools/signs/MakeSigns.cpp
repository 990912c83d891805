// Draws the sign pictures with the hand library's renderer, the same code that draws the live
// hand on the card: every sign at one scale, as raw RGBA ("RGBA W H\n" and the rows from the
// top), and the corner of each tile where its label covers none of the fingers and least of the
// rest of the hand.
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
#include "tools/signs/SignLayout.h"

namespace {

using namespace hand;
using signlayout::Corner;

using signlayout::Placement;

const Corner kCorners[4] = {Corner::TopLeft, Corner::TopRight, Corner::BottomLeft, Corner::BottomRight};

// A label in one corner: how many pixels of the fingers it would cover, and how much of what
// tells the sign from its look-alikes it would hide (the hand's coverage under the box, the
// thumb, the fingertips and a movement's path weighing most and the forearm least).
struct Choice {
    int fingers = 0;
    float cost = 0;
};

Choice judge(const Pose& pose, const Placement& placement, const Framing& framing, const Picture& pic) {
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
    // The box, and around it the width of the fingers' outline, which the label should not
    // touch either.
    const signlayout::LabelBox b = signlayout::labelBox(pose.sign, placement);
    const float rim = 0.012f * float(size);
    const int x0 = std::max(0, int(b.x0 * float(size) - rim)), x1 = std::min(size, int(b.x1 * float(size) + rim));
    const int y0 = std::max(0, int(b.y0 * float(size) - rim)), y1 = std::min(size, int(b.y1 * float(size) + rim));
    Choice c;
    double cost = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = size_t(y) * size + x;
            if (pic.fingers[i] > 0) ++c.fingers;
            float a = pic.rgba[i * 4 + 3] / 255.0f;
            if (a <= 0) continue;
            float weight = (float(x) - wx) * ax + (float(y) - wy) * ay > 0 ? 0.15f : 1.0f;
            for (auto [mx, my] : marks) {
                float d2 = (float(x) - mx) * (float(x) - mx) + (float(y) - my) * (float(y) - my);
                weight += 6 * std::exp(-d2 / (reach * reach));
            }
            cost += a * weight;
        }
    c.cost = float(cost / (double(size) * size));
    return c;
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
    quick.supersample = 2;
    quick.fingers = true;
    for (const Pose* p : wanted) {
        // The label goes to a corner where it covers none of the fingers, the one hiding least
        // of the rest, or else beside the picture where it covers fewest; the hand is moved
        // away from it.
        Placement best;
        Choice bestChoice;
        bool found = false;
        Picture pic;
        for (bool beside : {false, true}) {
            for (Corner corner : kCorners) {
                const Placement place{corner, beside};
                std::string error;
                Framing framing = signlayout::pictureFraming(*p, place, error);
                if (!error.empty()) {
                    std::fprintf(stderr, "quindle-signs: %s does not fit the picture: %s\n", p->sign.c_str(),
                                 error.c_str());
                    return 1;
                }
                renderer.draw(*p, View{}, framing, 250, pic, quick);
                const Choice c = judge(*p, place, framing, pic);
                if (std::getenv("QUINDLE_SIGNS_DEBUG"))
                    std::fprintf(stderr, "%s %s: %d finger pixels, cost %.3f\n", p->sign.c_str(),
                                 signlayout::placementName(place).c_str(), c.fingers, c.cost);
                const bool better = !found || (c.fingers == 0 && bestChoice.fingers > 0) ||
                                    (bestChoice.fingers > 0 ? c.fingers < bestChoice.fingers
                                                            : c.fingers == 0 && c.cost < bestChoice.cost - 1e-4f);
                if (better) best = place, bestChoice = c, found = true;
            }
            if (bestChoice.fingers == 0) break;
        }
        if (bestChoice.fingers > 0)
            std::fprintf(stderr, "quindle-signs: %s: its label covers %d pixels of the fingers wherever it goes\n",
                         p->sign.c_str(), bestChoice.fingers);
        std::string error;
        Framing framing = signlayout::pictureFraming(*p, best, error);
        renderer.draw(*p, View{}, framing, size, pic, options);
        if (!writeRgba(out + "/" + p->sign + ".rgba", pic)) {
            std::fprintf(stderr, "quindle-signs: can't write %s/%s.rgba\n", out.c_str(), p->sign.c_str());
            return 1;
        }
        labels += std::string(labels.size() > 2 ? ",\n" : "") + "  \"" + p->sign + "\": \"" +
                  signlayout::placementName(best) + "\"";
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
