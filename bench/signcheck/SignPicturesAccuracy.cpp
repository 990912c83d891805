// End to end over the app's own sign pictures: each of the 36, laid over a room as a camera
// frame, through the landmark network (in the guide square where the screen asks for the
// hand). First how far its landmarks are from the hand library's (after size, place and turn
// are taken out; in the picture plane and in space, in millimetres of the library's hand), per
// sign and per landmark, and how its handshape features differ; then the judge against every
// sign's reference: whether each is accepted as itself, its first correction when not, the
// other signs that would accept it, and the accuracy over all 36, at the first look and once
// the tracker follows the hand held still (what the app judges). Last the moving signs drawn by
// the hand renderer frame by frame (30 a second, the loop twice), through the tracker and an
// attempt at the sign and at its still look-alike.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/signcheck/FeatureLine.h"
#include "hand/Landmarks.h"
#include "hand/Renderer.h"
#include "signcheck/Attempt.h"
#include "signcheck/HandTracker.h"
#include "signcheck/Reference.h"
#include "signcheck/SignJudge.h"
#include "tests/signcheck/Alignment.h"
#include "tests/signcheck/Pictures.h"

using namespace signcheck;
using signcheck::bench::featureLine;
using signcheck::bench::placeName;
using signcheck::bench::sameShape;

namespace {

float degreesBetween(Point a, Point b) { return std::acos(std::clamp(dot(a, b), -1.f, 1.f)) * 180 / 3.14159265f; }

struct Sums {
    double mean = 0, max = 0;
    void add(const std::array<float, kLandmarks>& e) {
        double m = 0;
        for (float x : e) m += x / kLandmarks, max = std::max(max, double(x));
        mean += m;
    }
};

}  // namespace

// Usage: bench_signcheck_accuracy [MODEL_DIR] (the networks; the app's assets/handmodel unless given).
int main(int argc, char** argv) {
    std::string error;
    auto tracker = HandTracker::open(argc > 1 ? argv[1] : std::string(QUINDLE_ASSETS_DIR) + "/handmodel", error);
    if (!tracker) {
        std::fprintf(stderr, "bench_signcheck_accuracy: %s\n", error.c_str());
        return 1;
    }
    setInferenceThreads(1);
    const int w = 640, h = 480;
    test::Scene scene;
    std::vector<std::string> signs = referenceSigns();
    std::array<double, kLandmarks> perPoint2{}, perPoint3{};
    double bendError[2][kFingers] = {}, turnError[2] = {};
    int thumbRight[2] = {}, right[3] = {}, found = 0, within = 0, asOther = 0, asSameShape = 0;
    int heldRight = 0, heldAsOther = 0, heldAsSameShape = 0;
    double palm = 0;
    std::printf(
        "sign  picture mm (mean max)  space mm (mean max)  thumb ref/picture/metric  bend error picture | "
        "metric  turn deg picture metric\n");
    std::vector<std::string> verdicts, featureLines;
    for (const std::string& sign : signs) {
        test::Frame f = test::signFrame(sign, w, h, scene);
        if (f.rgb.empty()) {
            std::printf("%-3s no picture\n", sign.c_str());
            continue;
        }
        tracker->reset();
        tracker->setGuide(Region{scene.cx * w, scene.cy * h, scene.handShare * h * 1.1f, 0});
        auto hand = tracker->track(f.rgb.data(), w, h);
        if (!hand) {
            std::printf("%-3s no hand found\n", sign.c_str());
            continue;
        }
        ++found;
        Landmarks ref = *referenceLandmarks(sign);
        Landmarks picture = signerFrame(hand->image);
        auto e2 = test::alignedErrors2d(picture, ref), e3 = test::alignedErrors3d(hand->world, ref);
        Sums s2, s3;
        s2.add(e2), s3.add(e3);
        for (int i = 0; i < kLandmarks; ++i) perPoint2[i] += e2[i] / signs.size(), perPoint3[i] += e3[i] / signs.size();
        Features target = *reference(sign);
        Features seen[3] = {featuresOf(picture), featuresOf(hand->world), featuresOf(*hand)};
        within += s2.mean <= test::kMeanToleranceMm && s2.max <= test::kPointToleranceMm;
        palm += length(ref[9] - ref[0]) / signs.size();
        std::string bends;
        char buf[64];
        for (int k = 0; k < 2; ++k) {
            for (int fi = 0; fi < kFingers; ++fi) {
                float d = seen[k].bend[fi] - target.bend[fi];
                bendError[k][fi] += std::abs(d) / signs.size();
                std::snprintf(buf, sizeof buf, "%+.2f ", d);
                bends += buf;
            }
            if (k == 0) bends += "| ";
            thumbRight[k] += seen[k].thumb == target.thumb;
            turnError[k] += degreesBetween(seen[k].pointing, target.pointing) / signs.size();
        }
        std::printf("%-3s   %5.1f %5.1f            %5.1f %5.1f          %-7s %-7s %-7s  %s %4.0f %4.0f\n", sign.c_str(),
                    s2.mean, s2.max, s3.mean, s3.max, placeName(target.thumb), placeName(seen[0].thumb),
                    placeName(seen[1].thumb), bends.c_str(), degreesBetween(seen[0].pointing, target.pointing),
                    degreesBetween(seen[1].pointing, target.pointing));
        for (int k = 0; k < 3; ++k) right[k] += judge(seen[k], target).right;
        featureLines.push_back(sign + " ref     " + featureLine(target));
        featureLines.push_back(sign + " metric  " + featureLine(seen[1]));
        featureLines.push_back(sign + " picture " + featureLine(seen[0]));
        // As the app judges: the shape from the metric points, the direction from the picture.
        Verdict v = judge(seen[2], target);
        std::string others;
        for (const std::string& o : signs)
            if (o != sign && judge(seen[2], *reference(o)).right) {
                others += " " + o;
                ++(sameShape(sign, o) ? asSameShape : asOther);
            }
        std::snprintf(buf, sizeof buf, "%-3s %-5s ", sign.c_str(), v.right ? "right" : "wrong");
        verdicts.push_back(buf + (v.right ? std::string() : englishText(v.corrections[0])) +
                           (others.empty() ? "" : "  also accepted as:" + others));
        // As the app sees a hand held still: the tracker's own crop after a few more looks.
        std::optional<Hand> held;
        for (int k = 0; k < 4 && (k == 0 || held); ++k) held = tracker->track(f.rgb.data(), w, h);
        std::string heldAs;
        if (held) {
            Features ft = featuresOf(*held);
            Verdict hv = judge(ft, target);
            heldRight += hv.right;
            if (!hv.right) heldAs = " (" + englishText(hv.corrections[0]) + ")";
            featureLines.push_back(sign + " held m  " + featureLine(featuresOf(held->world)));
            Landmarks heldPicture = signerFrame(held->image);
            featureLines.push_back(sign + " held p  " + featureLine(featuresOf(heldPicture)));
            for (const std::string& o : signs)
                if (judge(ft, *reference(o)).right) {
                    heldAs += " " + o;
                    if (o != sign) ++(sameShape(sign, o) ? heldAsSameShape : heldAsOther);
                }
        }
        verdicts.back() += "  | held:" + (held ? heldAs : std::string(" lost"));
    }
    std::printf("\nper landmark, mean mm over the signs (picture plane / space):\n");
    for (int i = 0; i < kLandmarks; ++i)
        std::printf("%2d %5.1f %5.1f%s", i, perPoint2[i], perPoint3[i], i % 4 == 0 ? "\n" : "   ");
    std::printf("mean bend error per finger (thumb..little), picture: ");
    for (double e : bendError[0]) std::printf("%.2f ", e);
    std::printf(" metric: ");
    for (double e : bendError[1]) std::printf("%.2f ", e);
    std::printf(
        "\nthumb place right: picture %d, metric %d of %zu; mean turn error: picture %.0f, metric %.0f degrees\n\n",
        thumbRight[0], thumbRight[1], signs.size(), turnError[0], turnError[1]);
    std::printf("features: bend T I M R P, knuckle I M R P, thumb place, its tip in the palm's frame\n");
    for (const std::string& l : featureLines) std::printf("%s\n", l.c_str());
    std::printf("\n");
    for (const std::string& v : verdicts) std::printf("%s\n", v.c_str());
    std::printf(
        "hand found in %d of %zu; within the landmark tolerance (mean %.0f mm, any point %.0f mm; the "
        "library's palm %.0f mm): %d\n",
        found, signs.size(), test::kMeanToleranceMm, test::kPointToleranceMm, palm, within);
    std::printf(
        "accepted as its own sign, judged on: picture points %d, metric points %d, both as the app does %d "
        "of %zu\n",
        right[0], right[1], right[2], signs.size());
    std::printf(
        "accepted as another sign (as the app judges): %d, and %d as its other name (v/2, f/9, w/6, i/j, 1/z)\n",
        asOther, asSameShape);
    std::printf(
        "held still (4 more looks, the tracker's crop): accepted as its own sign %d of %zu, as another %d, "
        "as its other name %d\n",
        heldRight, signs.size(), heldAsOther, heldAsSameShape);
    std::printf("\nmovements drawn frame by frame, through the tracker and an attempt:\n");
    hand::HandRenderer renderer(4);
    struct Case {
        const char* drawn;
        const char* asked;
    };
    for (Case c : {Case{"j", "j"}, {"i", "j"}, {"j", "i"}, {"z", "z"}, {"1", "z"}, {"10", "10"}, {"a", "10"}}) {
        const hand::Pose& pose = *hand::signs().find(c.drawn);
        hand::Framing framing = hand::framingFor(pose);
        hand::DrawOptions options;
        options.trail = false;
        float seconds = 2 * std::max(hand::loopSeconds(pose.motion), 1.5f);
        Attempt attempt(c.asked);
        Track track;  // the movement on its own, whatever the shape
        bool moved = false;
        tracker->reset();
        tracker->setGuide(Region{scene.cx * w, scene.cy * h, scene.handShare * h * 1.1f, 0});
        int frames = 0, seen = 0;
        double acceptedAt = -1;
        std::string last;
        for (double ms = 0; ms < seconds * 1000; ms += 1000.0 / 30, ++frames) {
            options.seconds = float(ms / 1000);
            hand::Picture pic;
            renderer.draw(pose, hand::View{}, framing, 300, pic, options);
            test::Frame f = test::pictureFrame(pic.rgba.data(), pic.width, w, h, scene);
            auto hand = tracker->track(f.rgb.data(), w, h);
            seen += bool(hand);
            Attempt::State s = attempt.update(ms, hand);
            if (hand) track.add(ms, signerFrame(hand->image));
            moved = moved || (movingTip(c.asked) >= 0 && judgeMovement(track, c.asked).right);
            if (s.justAccepted) acceptedAt = ms;
            if (!s.corrections.empty()) last = englishText(s.corrections[0]);
        }
        std::string outcome = acceptedAt >= 0 ? "accepted at " + std::to_string(int(acceptedAt)) + " ms"
                                              : "not accepted; last correction: " + last;
        std::printf("%-3s drawn, %-3s asked: hand in %d of %d frames, movement %s, %s\n", c.drawn, c.asked, seen,
                    frames, moved ? "made" : "not made", outcome.c_str());
    }
    return 0;
}
