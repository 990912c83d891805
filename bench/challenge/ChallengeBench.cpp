// Frame cost of the challenge, headless, the real screen in-process: during the fuse and during
// the explosion over the game-over panel. Update (engine frame: timers, tweens, particles) and
// software render at 640 x 1024 are timed apart. Prints per-frame figures in microseconds.
// `--shots DIR` writes the first game's frames at 12 s and 27 s there (fuse.png, explosion.png),
// for comparing two builds with bench_shot_diff.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/HeadlessApp.h"
#include "engine/Engine.h"

namespace {

constexpr int kRounds = 5;

struct Samples {
    std::vector<double> update, render;
    size_t maxParticles = 0;
    int drawCalls = 0;
};

double at(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void print(const char* name, const Samples& s) {
    std::printf(
        "%-36s update median %7.1f us  p95 %7.1f  |  render median %8.1f us  p95 %8.1f  |  "
        "up to %zu particles, %d draw calls\n",
        name, at(s.update, 0.5), at(s.update, 0.95), at(s.render, 0.5), at(s.render, 0.95), s.maxParticles,
        s.drawCalls);
}

class Run {
public:
    Run(const std::string& assets, const std::string& docs) : app_(assets, docs) {}

    // Frames up to `t` ms, untimed.
    void to(double t) {
        while (app_.now() + bench::kFrameMs <= t + 1e-6) frame(nullptr);
    }
    // Frames up to `t` ms, each one timed.
    void timed(double t, Samples& s) {
        while (app_.now() + bench::kFrameMs <= t + 1e-6) frame(&s);
    }
    eng::Engine& engine() { return app_.engine(); }
    bool shot(const std::string& file) {
        return app_.renderer().screenshot(app_.engine().stage().root(), app_.engine().area(), file);
    }
    double now() const { return app_.now(); }

private:
    void frame(Samples* s) {
        const bench::FrameTimes t = app_.frame();
        if (!s) return;
        s->update.push_back(t.update);
        s->render.push_back(t.render);
        s->drawCalls = std::max(s->drawCalls, app_.renderer().lastDrawCalls());
        auto* sc = app_.engine().director().current();
        if (sc) s->maxParticles = std::max(s->maxParticles, size_t(sc->state().value("particles", 0)));
    }

    bench::HeadlessApp app_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string shots = argc == 3 && std::string(argv[1]) == "--shots" ? argv[2] : "";
    bench::HeadlessSession session;
    std::printf("bench_challenge: build %s, sanitizers %s; %d games, 60 fps, software renderer 640x1024\n",
                QUINDLE_BUILD_TYPE, bench::HeadlessSession::sanitizers(), kRounds);
    Samples fuse, explosion;
    {
        Run run(QUINDLE_ASSETS, session.docs());
        run.to(500);
        for (int round = 0; round < kRounds; ++round) {
            eng::Director& d = run.engine().director();
            d.gotoScene("scr_quindle_challenge", eng::Effect::SlideLeft, 100);
            d.removeScene("scr_main");
            run.engine().safePoint();
            const double shown = run.now() + 100;
            run.to(shown + 10000);
            run.timed(shown + 12000, fuse);  // the fuse burning, a question on screen
            if (round == 0 && !shots.empty()) run.shot(shots + "/fuse.png");
            run.timed(shown + 14000, fuse);
            run.to(shown + 25000 - bench::kFrameMs);
            run.timed(shown + 27000, explosion);  // the bang, the flames and the smoke over the panel
            if (round == 0 && !shots.empty()) run.shot(shots + "/explosion.png");
            run.timed(shown + 29500, explosion);
            d.gotoScene("scr_main", eng::Effect::SlideLeft, 100);
            d.removeScene("scr_quindle_challenge");
            run.engine().safePoint();
            run.to(run.now() + 500);
        }
    }
    print("challenge, fuse burning (10-14 s)", fuse);
    print("challenge, explosion (25-29.5 s)", explosion);
    return 0;
}
