// The sign check's cost per camera frame, on one core: the landmark network on a tracked
// region (the target is under 20 ms at its 224 px input), the palm detector (run only until a
// hand is found), and the whole path from a camera frame to the correction to show: the recorded
// camera's frame, tracking, and the attempt's judgement of shape and movement. First both networks
// alone, with OpenCV's own convolutions and with our depthwise one, side by side. Prints medians
// in ms (elapsed and processor time), their ratio to the 20 ms target, and the machine's load
// average (it is shared: run under `taskset -c N` for one core).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "engine/camera/PlaybackCamera.h"
#include "engine/core/Clock.h"
#include "signcheck/Attempt.h"
#include "signcheck/DepthwiseConvolution.h"
#include "signcheck/HandTracker.h"

using namespace signcheck;

namespace {

constexpr double kTargetMs = 20;
constexpr int kRounds = 40;

struct Timing {
    double wallMs = 0;  // the median of the elapsed times
    double cpuMs = 0;   // the median of the process's processor time: what a busy machine's waits leave out
};

double cpuNowMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Timing measure(const std::function<void()>& run) {
    run();  // the first pass allocates the networks' buffers
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpuNowMs();
        run();
        cpu.push_back(cpuNowMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(wall.begin(), wall.begin() + kRounds / 2, wall.end());
    std::nth_element(cpu.begin(), cpu.begin() + kRounds / 2, cpu.end());
    return {wall[kRounds / 2], cpu[kRounds / 2]};
}

void report(const char* what, Timing t) {
    std::printf("%-48s %7.3f ms (%.2f x the 20 ms target), processor time %7.3f ms (%.2f x)\n", what, t.wallMs,
                t.wallMs / kTargetMs, t.cpuMs, t.cpuMs / kTargetMs);
}

// A network read from assets/handmodel with a random picture of its input size as input.
cv::dnn::Net networkOnNoise(const std::string& file, int size) {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(std::string(QUINDLE_ASSETS_DIR) + "/handmodel/" + file);
    cv::Mat input(std::vector<int>{1, 3, size, size}, CV_32F);
    cv::randu(input, 0, 1);
    net.setInput(input);
    return net;
}

// Each network alone, as OpenCV 4.6 runs it and with our depthwise convolution.
void compareConvolutions() {
    const std::pair<const char*, int> networks[] = {{"hand_landmark.onnx", 224}, {"palm_detection.onnx", 192}};
    std::vector<cv::dnn::Net> openCvs;
    for (auto [file, size] : networks) openCvs.push_back(networkOnNoise(file, size));
    useOwnDepthwiseConvolution();  // only the networks read from here on have it
    for (size_t i = 0; i < openCvs.size(); ++i) {
        cv::dnn::Net ours = networkOnNoise(networks[i].first, networks[i].second);
        Timing before = measure([&] { openCvs[i].forward(); });
        Timing after = measure([&] { ours.forward(); });
        std::string what = std::string(networks[i].first) + ", OpenCV's convolutions";
        report(what.c_str(), before);
        what = std::string(networks[i].first) + ", our depthwise one";
        report(what.c_str(), after);
        std::printf("%-48s %7.2f x (processor time %.2f x)\n", "  ours to OpenCV's", after.wallMs / before.wallMs,
                    after.cpuMs / before.cpuMs);
    }
}

}  // namespace

int main() {
    setInferenceThreads(1);
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("one inference thread, median of %d; load average %s\n", kRounds, load.c_str());
    compareConvolutions();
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
    std::printf("frame %d x %d\n", w, h);
    report("landmark network on a tracked region", measure([&] { tracker->lookIn(rgb.data(), w, h, tracked); }));
    tracker->setGuide(std::nullopt);
    report("palm detector and landmarks (hand not yet found)", measure([&] {
               tracker->reset();
               tracker->track(rgb.data(), w, h);
           }));
    tracker->setGuide(guide);
    tracker->reset();
    tracker->track(rgb.data(), w, h);
    size_t advice = 0;
    // J: the attempt's movement judge searches the last seconds of the track on every frame.
    Attempt attempt("j");
    report("camera frame to correction, tracking", measure([&] {
               clock.advance(33);
               camera->latestFrame(rgb, w, h);
               auto hand = tracker->track(rgb.data(), w, h);
               advice += attempt.update(clock.nowMs(), hand).corrections.size();
           }));
    // The judging alone, on a full track of a hand circling (the movement's search over where it
    // set off grows with the track).
    Attempt judging("z");
    double at = 0;
    auto circling = [&] {
        Hand moved = *first;
        at += 33;
        for (Point& p : moved.image) p = p + Point{40 * std::cos(float(at) / 300), 40 * std::sin(float(at) / 300), 0};
        return judging.update(at, moved).corrections.size();
    };
    for (int i = 0; i < 120; ++i) circling();
    report("the attempt's judgement alone (full track)", measure([&] { advice += circling(); }));
    return advice == size_t(-1);
}
