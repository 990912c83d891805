// The sign check screen as the learner meets it, the whole app in-process and headless, paced in
// real time at 60 frames a second, with a webcam of 640 x 480 at 30 frames a second (the app's
// sign pictures over a room, in memory, out of step with the screen) and the watcher's own thread
// on the real networks, one inference thread:
//   - the screen's frame on the main thread (update and software render at 640 x 1024), beside
//     the sign card's frame of the same sign (the same live hand), as ratios;
//   - the latency from a camera frame showing another sign to the screen showing that sign's
//     correction, beside the library's own path for one frame (tracking and the attempt's
//     judgement, as bench_signcheck times it), on the same frames in the same run.
// Run under `taskset -c N,M` (two cores: the screen's and the watcher's); the load average is
// printed.
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/HeadlessApp.h"
#include "model/Model.h"
#include "signcheck/Attempt.h"
#include "signcheck/HandTracker.h"
#include "signcheck/SignJudge.h"
#include "tests/signcheck/Pictures.h"

namespace {

using signcheck::test::Frame;

constexpr const char* kAsked = "b";
// Two look-alikes of the sign asked, shown by turns, each with a correction of its own.
constexpr std::array<const char*, 2> kShown = {"4", "e"};
constexpr double kCameraFrameMs = 1000.0 / 30;
constexpr double kHoldMs = 1000;  // each look-alike held up this long
constexpr int kRounds = 3;
constexpr double kCardMs = 4000, kCheckMs = 12000;
constexpr int kLibraryFrames = 60;  // a round's frames through the library path

double wallMs() {
    static const auto t0 = bench::Steady::now();
    return std::chrono::duration<double, std::milli>(bench::Steady::now() - t0).count();
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double at(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// A webcam on the wall clock: the look-alikes held up by turns, kHoldMs each, every frame the
// hand a pixel or two elsewhere, as a held hand wavers, so that no two frames in a row are
// alike. Each turn starts at a moment of its own within a camera frame, as a webcam is not in
// step with the screen. Frames are copied out as a webcam's thread hands them over.
class Webcam final : public eng::Camera {
public:
    explicit Webcam(const std::array<std::vector<Frame>, 2>& pictures) : pictures_(pictures) {}

    bool available() const override { return true; }
    bool hasPreview() const override { return true; }
    void capture(const std::string&, std::function<void(bool)> done) override { done(false); }
    void setPreview(bool on) override {
        if (on && !on_) start_ = wallMs();
        on_ = on;
    }
    bool latestFrame(std::vector<uint8_t>& rgb, int& w, int& h) override {
        if (!on_) return false;
        const double now = wallMs();
        const long turn = turnAt(now);
        const auto& frames = pictures_[size_t(turn % 2)];
        const long n = long((now - turnStart(turn)) / kCameraFrameMs) + turn;
        const Frame& f = frames[size_t(n) % frames.size()];
        rgb = f.rgb, w = f.w, h = f.h;
        return true;
    }

    // The turn held up at `ms` (which look-alike: turn % 2) and when it started.
    long turnAt(double ms) const {
        long k = std::max(0L, long((ms - start_) / kHoldMs));
        while (k > 0 && turnStart(k) > ms) --k;
        return k;
    }
    double turnStart(long k) const {
        if (k == 0) return start_;
        const uint32_t hash = uint32_t(k) * 2654435761u;
        return start_ + double(k) * kHoldMs + double(hash >> 16) / 65536.0 * kCameraFrameMs;
    }

private:
    const std::array<std::vector<Frame>, 2>& pictures_;
    bool on_ = false;
    double start_ = 0;
};

struct Frames {
    std::vector<double> wall, cpu;  // ms, update and render; the main thread's processor time
    std::vector<double> update, render;
};

// One frame on the 60 a second beat, slept for when it is early.
void pacedFrame(bench::HeadlessApp& app, double& next, Frames* into) {
    const double now = wallMs();
    if (next > now) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(next - now));
    next = std::max(next + bench::kFrameMs, wallMs());
    const double c0 = threadCpuMs();
    const bench::FrameTimes t = app.frame();
    if (!into) return;
    into->wall.push_back((t.update + t.render) / 1000);
    into->cpu.push_back(threadCpuMs() - c0);
    into->update.push_back(t.update / 1000);
    into->render.push_back(t.render / 1000);
}

void go(bench::HeadlessApp& app, const std::string& scene, const std::string& from) {
    eng::Director& d = app.engine().director();
    d.gotoScene(scene, eng::Effect::None, 0);
    if (!from.empty()) d.removeScene(from);
    app.engine().safePoint();
}

nlohmann::json screenState(bench::HeadlessApp& app) { return app.engine().director().current()->state(); }

// The key of what the screen says for this result of the library.
std::string statusOf(const signcheck::Attempt::State& s, bool seen) {
    if (s.accepted) return "well_done";
    if (!seen) return "hold_in_box";
    if (s.right) return "keep_holding";
    return s.corrections.empty() ? "" : signcheck::messageKey(s.corrections.front());
}

void printFrames(const char* what, const Frames& f) {
    std::printf(
        "%-36s %5zu frames: median %6.2f ms (main thread's processor time %6.2f; update %5.2f, render %5.2f), "
        "p90 %6.2f (%6.2f)\n",
        what, f.wall.size(), at(f.wall, 0.5), at(f.cpu, 0.5), at(f.update, 0.5), at(f.render, 0.5), at(f.wall, 0.9),
        at(f.cpu, 0.9));
}

}  // namespace

int main() {
    bench::HeadlessSession session;
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf(
        "bench_signcheck_screen: build %s, sanitizers %s; sign %s asked, %s and %s shown by turns; "
        "load average %s\n",
        QUINDLE_BUILD_TYPE, bench::HeadlessSession::sanitizers(), kAsked, kShown[0], kShown[1], load.c_str());

    std::array<std::vector<Frame>, 2> pictures;
    for (size_t i = 0; i < kShown.size(); ++i)
        for (float dx : {0.0f, 0.003f, -0.002f, 0.004f, -0.004f, 0.001f}) {
            signcheck::test::Scene scene;
            scene.cx += dx, scene.cy -= dx / 2;
            pictures[i].push_back(signcheck::test::signFrame(kShown[i], 640, 480, scene));
            if (pictures[i].back().rgb.empty()) {
                std::fprintf(stderr, "bench_signcheck_screen: no picture of %s\n", kShown[i]);
                return 1;
            }
        }

    // The library's path on its own: a tracker as the screen opens it, each frame copied from the
    // camera, tracked and judged. What each look-alike is told comes from it too.
    signcheck::setInferenceThreads(1);
    std::string error;
    auto tracker = signcheck::HandTracker::open(std::string(QUINDLE_ASSETS) + "/handmodel", error);
    if (!tracker) {
        std::fprintf(stderr, "bench_signcheck_screen: %s\n", error.c_str());
        return 1;
    }
    tracker->setGuide(signcheck::Region{0.5f * 640, 0.55f * 480, 0.5f * 480, 0});
    std::array<std::string, 2> expected;
    std::vector<double> library;
    auto libraryRound = [&](bool timed) {
        for (size_t i = 0; i < pictures.size(); ++i) {
            signcheck::Attempt attempt(kAsked);
            std::map<std::string, int> said;
            tracker->reset();
            for (int n = 0; n < kLibraryFrames / 2; ++n) {
                const double t0 = wallMs();
                std::vector<uint8_t> rgb = pictures[i][size_t(n) % pictures[i].size()].rgb;
                auto hand = tracker->track(rgb.data(), 640, 480);
                const auto state = attempt.update(t0, hand);
                if (timed && n > 0) library.push_back(wallMs() - t0);  // not the hand's finding
                ++said[statusOf(state, hand.has_value())];
            }
            expected[i] =
                std::max_element(said.begin(), said.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        }
    };
    libraryRound(false);
    std::printf("%s shown: \"%s\"; %s shown: \"%s\"\n", kShown[0], expected[0].c_str(), kShown[1], expected[1].c_str());
    if (expected[0] == expected[1]) {
        std::fprintf(stderr, "bench_signcheck_screen: both look-alikes are told the same\n");
        return 1;
    }

    Webcam* webcam = nullptr;
    Frames card, check;
    std::vector<double> latency;
    int missed = 0;  // turns over before their correction was shown
    {
        bench::HeadlessApp app(QUINDLE_ASSETS, session.docs(), [&](const eng::Clock&) {
            auto c = std::make_unique<Webcam>(pictures);
            webcam = c.get();
            return c;
        });
        double next = wallMs();
        quindle::appModel().imageNo = 2;  // b
        for (int round = 0; round < kRounds; ++round) {
            // The anchor: the card of the same sign, its hand painted, the next ones built ahead.
            // While the app waits on it, the library's path alone.
            go(app, "scr_quindle_content", round == 0 ? "scr_main" : "scr_sign_check");
            libraryRound(true);
            for (double until = wallMs() + 1500; wallMs() < until;) pacedFrame(app, next, nullptr);
            for (double until = wallMs() + kCardMs; wallMs() < until;) pacedFrame(app, next, &card);

            // The check: timed once the networks are open and the first look is judged.
            go(app, "scr_sign_check", "scr_quindle_content");
            for (double until = wallMs() + 20000; wallMs() < until && screenState(app).value("looks", 0) == 0;)
                pacedFrame(app, next, nullptr);
            if (screenState(app).value("looks", 0) == 0) {
                std::fprintf(stderr, "bench_signcheck_screen: the screen never looked: %s\n",
                             screenState(app).dump().c_str());
                return 1;
            }
            long turn = webcam->turnAt(wallMs()) + 1;  // the first turn met whole
            bool shown = false;
            for (double until = wallMs() + kCheckMs; wallMs() < until;) {
                pacedFrame(app, next, &check);
                const double end = wallMs();
                const long now = webcam->turnAt(end);
                if (now > turn) {  // that turn is over
                    if (!shown) ++missed;
                    turn = now, shown = false;
                }
                if (now == turn && !shown && screenState(app)["status"] == expected[size_t(turn % 2)]) {
                    latency.push_back(end - webcam->turnStart(turn));
                    shown = true;
                }
            }
        }
        go(app, "scr_main", "scr_sign_check");
        app.frame();
    }

    printFrames("sign card of b (the anchor)", card);
    printFrames("sign check of b, the camera watched", check);
    std::printf(
        "ratio check / card: median %.2f (processor time %.2f), p90 %.2f; the check's own %.2f ms a frame "
        "(median difference), %.2f of a 60 fps frame\n",
        at(check.wall, 0.5) / at(card.wall, 0.5), at(check.cpu, 0.5) / at(card.cpu, 0.5),
        at(check.wall, 0.9) / at(card.wall, 0.9), at(check.wall, 0.5) - at(card.wall, 0.5),
        (at(check.wall, 0.5) - at(card.wall, 0.5)) / bench::kFrameMs);
    const double lib = at(library, 0.5);
    std::printf("library path, camera frame to correction: median %.1f ms, p90 %.1f (%zu frames)\n", lib,
                at(library, 0.9), library.size());
    std::printf(
        "screen, another sign held up to its correction on screen: median %.1f ms, p90 %.1f, max %.1f "
        "(%zu turns; %d more not shown within theirs); ratio to the library path %.2f\n",
        at(latency, 0.5), at(latency, 0.9), at(latency, 1.0), latency.size(), missed, at(latency, 0.5) / lib);
    return 0;
}
