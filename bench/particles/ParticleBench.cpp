// Update speed of the particle system on the challenge's effects: smoke puffs that outlive the
// run (10,000, in cache, and 100,000), the screen's own smoke, and an explosion of flames, sparks
// and smoke born over its first 200 ms. Prints particles per ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/Random.h"
#include "engine/particles/Particles.h"

using namespace eng;

namespace {

constexpr float kW = 768, kH = 1024;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kRounds = 15;

ParticleType sparks() {
    ParticleType t;
    t.images = {"images/spark.png"};
    t.width = 6, t.height = 24;
    t.startSpeed = 150;
    t.directionVariation = 90;
    t.shape = ParticleType::Shape::Disc, t.radius = 2;
    t.fadeOutDelay = 1, t.fadeOut = -2;
    t.scaleOutDelay = 1, t.scaleOut = -2;
    t.autoOrientation = true;
    t.lifeTime = 500;
    t.blend = Blend::Additive;
    return t;
}

ParticleType smoke() {
    ParticleType t;
    t.images = {"images/smoke.png"};
    t.width = t.height = 128;
    t.startSpeed = 50, t.speedVariation = 25, t.speedChange = -0.5f;
    t.weight = -0.03f;
    t.alphaStart = 0, t.fadeIn = 1, t.fadeOutDelay = 500, t.fadeOut = -0.5f;
    t.scaleStart = 0.1f, t.scaleVariation = 0.75f, t.scaleIn = 0.64f, t.scaleOutDelay = 3000, t.scaleOut = -0.01f;
    t.rotationVariation = 360, t.rotationChange = 20;
    t.anchorY = 16;
    t.lifeTime = 4000;
    return t;
}

ParticleType fire() {
    ParticleType t;
    t.images = {"images/flame.png"};
    t.width = t.height = 128;
    t.speedVariation = 25, t.speedChange = 1;
    t.weight = -0.02f;
    t.alphaStart = 0.1f, t.fadeIn = 3, t.fadeOutDelay = 500, t.fadeOut = -1.5f;
    t.scaleStart = 0.05f, t.scaleVariation = 0.5f, t.scaleIn = 0.5f, t.scaleOutDelay = 1500, t.scaleOut = -0.75f;
    t.rotationVariation = 360, t.rotationChange = 30;
    t.lifeTime = 2000;
    t.blend = Blend::Additive;
    return t;
}

struct CountingSink : SpriteSink {
    size_t count = 0, runs = 0;
    void sprites(const std::string&, Blend, std::span<const Sprite> run) override {
        count += run.size();
        ++runs;
    }
};

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Figures {
    std::vector<double> update, draw;  // particles per ms, one per round
    size_t population = 0, runs = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `populate` fills a fresh system; then `frames` frames are stepped and timed, and one draw.
template <class Populate>
Figures measure(Populate populate, int frames) {
    Figures f;
    for (int round = 0; round < kRounds; ++round) {
        Random random(static_cast<uint32_t>(round + 1));
        ParticleSystem ps(random, nullptr);
        ps.setScreenBounds(0, 0, kW, kH);
        populate(ps);
        f.population = ps.particleCount();
        size_t stepped = 0;
        const auto t0 = Clock::now();
        for (int i = 0; i < frames; ++i) {
            stepped += ps.particleCount();
            ps.update(kFrameMs);
        }
        f.update.push_back(static_cast<double>(stepped) / msSince(t0));
        CountingSink sink;
        const auto t1 = Clock::now();
        ps.draw(sink);
        f.draw.push_back(static_cast<double>(sink.count) / msSince(t1));
        f.runs = sink.runs;
    }
    return f;
}

void print(const char* name, const Figures& f) {
    std::printf("%-34s %7zu particles  update %8.0f particles/ms (best %8.0f)  draw %8.0f sprites/ms, %zu runs\n", name,
                f.population, median(f.update), *std::max_element(f.update.begin(), f.update.end()), median(f.draw),
                f.runs);
}

}  // namespace

int main() {
#ifdef QUINDLE_SANITIZED
    const char* sanitized = "on (figures not meaningful)";
#else
    const char* sanitized = "off";
#endif
#ifdef NDEBUG
    const char* asserts = "off";
#else
    const char* asserts = "on";
#endif
    std::printf("bench_particles: build %s, sanitizers %s, asserts %s; median of %d rounds, 60 fps steps\n",
                QUINDLE_BUILD_TYPE, sanitized, asserts, kRounds);

    constexpr int kFrames = 30;
    for (double count : {10000.0, 100000.0}) {
        const Figures f = measure(
            [count](ParticleSystem& ps) {
                ParticleType t = smoke();
                t.lifeTime = 1e9f;  // none dies while timed: the step alone
                t.killOutsideScreen = false;
                ps.createType("Smoke", t);
                ps.createEmitter("SmokeEmitter", kW / 2, kH / 2, 0, false);
                ps.attach("SmokeEmitter", "Smoke", float(count), 1000, 0);
                ps.start("SmokeEmitter");
                ps.update(1000);  // all born at once
                ps.stop("SmokeEmitter");
            },
            kFrames);
        print(count < 50000 ? "Smoke, long life, 10,000" : "Smoke, long life, 100,000", f);
    }

    const Figures smokeOnly = measure(
        [](ParticleSystem& ps) {
            ps.createType("Smoke", smoke());
            ps.createEmitter("SmokeEmitter", kW / 2, kH / 2, 0, false);
            ps.attach("SmokeEmitter", "Smoke", 100000, 1000, 0);
            ps.start("SmokeEmitter");
            ps.update(1000);  // all 100,000 born at once
            ps.stop("SmokeEmitter");
        },
        kFrames);
    print("Smoke", smokeOnly);

    // The explosion's rates scaled so its first 200 ms (12 frames) give 100,000 particles,
    // born frame by frame, so the types interleave in birth order as they do on screen.
    const Figures explosion = measure(
        [](ParticleSystem& ps) {
            ps.createType("Fire", fire());
            ps.createType("Sparks", sparks());
            ps.createType("Smoke", smoke());
            ps.createEmitter("GroundEmitter1", kW / 2, kH - 20, 0, false);
            constexpr float k = 12500;
            ps.attach("GroundEmitter1", "Fire", 10 * k, 500, 0);
            ps.attach("GroundEmitter1", "Sparks", 20 * k, 200, 0);
            ps.attach("GroundEmitter1", "Smoke", 10 * k, 200, 0);
            ps.start("GroundEmitter1");
            for (int i = 0; i < 12; ++i) ps.update(kFrameMs);
            ps.stop("GroundEmitter1");
        },
        kFrames / 2);  // sparks live 500 ms: time 250 ms of flight, while all of them are alive
    print("Explosion (Fire+Sparks+Smoke)", explosion);
    return 0;
}
