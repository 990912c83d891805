// A particle system on a seeded generator, a fake audio that counts plays and a sink that keeps
// every run it is handed.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/particles/Particles.h"

namespace eng::test {

class CountingAudio : public Audio {
public:
    std::vector<SoundId> played;
    std::vector<int> channels;
    SoundId load(const std::string&) override { return 7; }
    int play(SoundId sound, const PlayOptions& options) override {
        played.push_back(sound);
        channels.push_back(options.channel);
        return 2;
    }
    void pause(int) override {}
    void resume(int) override {}
};

struct DrawnRun {
    std::string image;
    Blend blend;
    std::vector<Sprite> sprites;
};

class RecordingSink : public SpriteSink {
public:
    std::vector<DrawnRun> runs;
    void sprites(const std::string& image, Blend blend, std::span<const Sprite> run) override {
        runs.push_back(DrawnRun{image, blend, {run.begin(), run.end()}});
    }
};

// A type that only moves when a test says so and lives for good.
inline ParticleType still(const std::string& image = "images/dot.png") {
    ParticleType t;
    t.images = {image};
    t.width = 10;
    t.height = 20;
    t.lifeTime = 1e9f;
    t.killOutsideScreen = false;
    return t;
}

class ParticlesTest : public ::testing::Test {
protected:
    Random random{12345};
    CountingAudio audio;
    ParticleSystem ps{random, &audio};

    void steps(int n, double dtMs) {
        for (int i = 0; i < n; ++i) ps.update(dtMs);
    }
    std::vector<DrawnRun> drawn() const {
        RecordingSink sink;
        ps.draw(sink);
        return sink.runs;
    }
    std::vector<Sprite> sprites() const {
        std::vector<Sprite> all;
        for (const DrawnRun& r : drawn()) all.insert(all.end(), r.sprites.begin(), r.sprites.end());
        return all;
    }
    // One emitter "E" at (x, y) that gives birth to exactly one particle of `type` at the end of
    // the first 100 ms step.
    void single(const ParticleType& type, float rotation = 0, float scale = 1, float x = 0, float y = 0) {
        ps.createType("T", type);
        ps.createEmitter("E", x, y, rotation, false);
        ps.attach("E", "T", 10, 100, 0);
        ps.setScale("E", scale);
        ps.start("E");
        ps.update(100);
        ASSERT_EQ(ps.particleCount(), 1u);
    }
};

}  // namespace eng::test
