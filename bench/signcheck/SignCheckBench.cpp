// The sign check's cost per camera frame, on one core: the landmark network on a tracked
// region (the target is under 20 ms at its 224 px input), the palm detector (run only until a
// hand is found), and the whole path from a camera frame to the correction to show: the recorded
// camera's frame, tracking, features and the judge. Prints medians in ms and their ratio to the
// 20 ms target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "camera/PlaybackCamera.h"
#include "core/Clock.h"
#include "signcheck/HandTracker.h"
#include "signcheck/SignJudge.h"

using namespace signcheck;

namespace {

constexpr double kTargetMs = 20;
constexpr int kRounds = 40;

double medianMs(const std::function<void()>& run) {
    run();  // the first pass allocates the networks' buffers
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + kRounds / 2, ms.end());
    return ms[kRounds / 2];
}

void report(const char* what, double ms) {
    std::printf("%-44s %7.2f ms  (%.2f x the 20 ms target)\n", what, ms, ms / kTargetMs);
}

}  // namespace

int main() {
    setInferenceThreads(1);
    std::string error;
    auto tracker = HandTracker::open(std::string(QUINDLE_ASSETS_DIR) + "/handmodel", error);
    eng::VirtualClock clock;
    // The card picture of 5 as the camera's only frame (500 x 500, the hand filling it).
    auto camera = eng::makePlaybackCamera(std::string(QUINDLE_ASSETS_DIR) + "/zorvik/5@2x.png", clock, error);
    if (!tracker || !camera) {
        std::fprintf(stderr, "bench_signcheck: %s\n", error.c_str());
        return 1;
    }
    camera->setPreview(true);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    camera->latestFrame(rgb, w, h);
    Region guide{w / 2.f, h / 2.f, float(std::max(w, h)), 0};
    tracker->setGuide(guide);
    auto first = tracker->track(rgb.data(), w, h);
    if (!first) {
        std::fprintf(stderr, "bench_signcheck: no hand in the frame\n");
        return 1;
    }
    Region tracked = *tracker->tracked();
    Features target = featuresOf(first->world);

    std::printf("frame %d x %d, one inference thread, median of %d\n", w, h, kRounds);
    report("landmark network on a tracked region", medianMs([&] { tracker->lookIn(rgb.data(), w, h, tracked); }));
    tracker->setGuide(std::nullopt);
    report("palm detector and landmarks (hand not yet found)", medianMs([&] {
               tracker->reset();
               tracker->track(rgb.data(), w, h);
           }));
    tracker->setGuide(guide);
    tracker->reset();
    tracker->track(rgb.data(), w, h);
    size_t advice = 0;
    report("camera frame to correction, tracking", medianMs([&] {
               clock.advance(33);
               camera->latestFrame(rgb, w, h);
               auto hand = tracker->track(rgb.data(), w, h);
               if (hand) advice += judge(featuresOf(hand->world), target).corrections.size();
           }));
    return advice == size_t(-1);
}
