// The board's sparkles as the board sets them up, on a particle system of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scenes/RankingBoardGlow.h"
#include "tests/particles/ParticleFixture.h"

namespace {

using namespace eng;
using eng::test::DrawnRun;
using eng::test::RecordingSink;

constexpr float kTol = 1e-3f;

TEST(BoardGlow, SparklesPickPicturesWithRepeatsOnADistanceUniformDisc) {
    Random random(4);
    ParticleSystem ps(random, nullptr);
    const ParticleType t = quindle::board::sparkles();
    ps.createType("Sparkles", t);
    ps.createEmitter("E1", 512, 384, 0, true);
    ps.attach("E1", "Sparkles", 30000, 100, 0);
    ps.start("E1");
    ps.update(100);

    RecordingSink sink;
    ps.draw(sink);
    size_t total = 0, sparks = 0;
    double distance = 0, farthest = 0;
    for (const DrawnRun& r : sink.runs) {
        EXPECT_EQ(r.blend, Blend::Additive);
        if (r.image == t.images[0]) sparks += r.sprites.size();
        for (const Sprite& s : r.sprites) {
            const double d = std::hypot(s.x - 512, s.y - 384);
            distance += d;
            farthest = std::max(farthest, d);
            EXPECT_GE(s.alpha, t.alphaStart);
            EXPECT_LE(s.alpha, t.alphaStart + t.alphaVariation);
            EXPECT_GE(s.width, t.scaleStart * t.width - kTol);
            EXPECT_LE(s.width, (t.scaleStart + t.scaleVariation) * t.width + kTol);
        }
        total += r.sprites.size();
    }
    ASSERT_EQ(total, 3000u);
    // A picture named twice is picked twice as often.
    const double share = double(std::count(t.images.begin(), t.images.end(), t.images[0])) / t.images.size();
    EXPECT_NEAR(double(sparks) / total, share, 0.03);
    // Uniform distance averages half the radius; uniform area would average two thirds of it.
    EXPECT_NEAR(distance / total, t.radius / 2, t.radius * 0.03);
    EXPECT_LE(farthest, t.radius + kTol);
}

}  // namespace
