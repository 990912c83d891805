// Emitters: windows, owed fractions, cycles, following, sounds and clearing.
#include <limits>
#include <map>

#include "tests/particles/ParticleFixture.h"

namespace eng::test {
namespace {

struct WindowCase {
    const char* name;
    float rate, durationMs, delayMs;
    double dtMs;
    int steps;
    size_t born;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowTest : public ParticlesTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowTest, BirthsFollowTheWindow) {
    const WindowCase& c = GetParam();
    ps.createType("T", still());
    ps.createEmitter("E", 0, 0, 0, false);
    ps.attach("E", "T", c.rate, c.durationMs, c.delayMs);
    ps.start("E");
    steps(c.steps, c.dtMs);
    EXPECT_EQ(ps.particleCount(), c.born);
}

INSTANTIATE_TEST_SUITE_P(
    Particles, WindowTest,
    ::testing::Values(WindowCase{"TwentyPerSecondAt60FpsForOneSecond", 20, 99999, 0, 1000.0 / 60, 60, 20},
                      WindowCase{"FirstOfTwentyPerSecondAfterThreeFrames", 20, 99999, 0, 1000.0 / 60, 3, 1},
                      WindowCase{"NoneAfterTwoFrames", 20, 99999, 0, 1000.0 / 60, 2, 0},
                      WindowCase{"FractionCarriedOverNineSteps", 1, 99999, 0, 100, 9, 0},
                      WindowCase{"FractionCarriedOverTenSteps", 1, 99999, 0, 100, 10, 1},
                      WindowCase{"WindowClosesAfterItsDuration", 10, 500, 0, 1000.0 / 60, 120, 5},
                      WindowCase{"WindowEndingMidStepCountsOnlyItsPart", 10, 250, 0, 100, 5, 2},
                      WindowCase{"DelayHoldsBack", 10, 500, 300, 100, 3, 0},
                      WindowCase{"DelayedWindowThenRuns", 10, 500, 300, 100, 6, 3},
                      WindowCase{"DelayedWindowCloses", 10, 500, 300, 100, 20, 5},
                      WindowCase{"OneLongStepSpansTheWholeWindow", 10, 500, 300, 5000, 1, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticlesTest, ExplosionGivesFiveFourAndTwoThenStops) {
    ps.createType("Fire", still("images/flame.png"));
    ps.createType("Sparks", still("images/spark.png"));
    ps.createType("Smoke", still("images/smoke.png"));
    ps.createEmitter("Ground", 0, 0, 0, false);
    ps.attach("Ground", "Fire", 10, 500, 0);
    ps.attach("Ground", "Sparks", 20, 200, 0);
    ps.attach("Ground", "Smoke", 10, 200, 0);
    ps.start("Ground");
    steps(29, 1000.0 / 60);
    EXPECT_TRUE(ps.running("Ground"));
    steps(2, 1000.0 / 60);
    EXPECT_FALSE(ps.running("Ground"));
    std::map<std::string, size_t> count;
    for (const DrawnRun& r : drawn()) count[r.image] += r.sprites.size();
    EXPECT_EQ(count["images/flame.png"], 5u);
    EXPECT_EQ(count["images/spark.png"], 4u);
    EXPECT_EQ(count["images/smoke.png"], 2u);
}

TEST_F(ParticlesTest, OneShotStopsWhenItsWindowsCloseAndLoopingStartsANewCycle) {
    ps.createType("T", still());
    ps.createEmitter("Once", 0, 0, 0, false);
    ps.createEmitter("Loop", 0, 0, 0, true);
    // 2.5 a cycle: the half left over at a cycle's end must carry into the next one.
    ps.attach("Once", "T", 10, 250, 0);
    ps.attach("Loop", "T", 10, 250, 0);
    ps.start("Once");
    ps.start("Loop");
    steps(2, 100);
    EXPECT_TRUE(ps.running("Once"));
    ps.update(50);
    EXPECT_FALSE(ps.running("Once"));
    EXPECT_TRUE(ps.running("Loop"));
    steps(8, 100);  // 1050 ms in all
    EXPECT_FALSE(ps.running("Once"));
    EXPECT_TRUE(ps.running("Loop"));
    EXPECT_EQ(ps.particleCount(), 2u + 10u);
}

TEST_F(ParticlesTest, StopClosesTheWindowsAndStartOpensThemFromTheBeginning) {
    ParticleType moving = still();
    moving.startSpeed = 100;
    ps.createType("T", moving);
    ps.createEmitter("E", 0, 0, 0, true);
    ps.attach("E", "T", 10, 99999, 200);
    ps.start("E");
    steps(4, 100);
    ASSERT_EQ(ps.particleCount(), 2u);
    ps.stop("E");
    EXPECT_FALSE(ps.running("E"));
    const float yBefore = sprites()[0].y;
    steps(5, 100);
    EXPECT_EQ(ps.particleCount(), 2u);
    EXPECT_LT(sprites()[0].y, yBefore);  // the born ones live on and keep moving
    ps.start("E");
    steps(2, 100);
    EXPECT_EQ(ps.particleCount(), 2u);  // the delay counts again from the new start
    ps.update(100);
    EXPECT_EQ(ps.particleCount(), 3u);
}

TEST_F(ParticlesTest, FollowerTakesTheTargetsPositionBeforeEmitting) {
    ps.createType("T", still());
    ps.createEmitter("Spark", 0, 0, 60, true);
    // Made before its own target, so that updating in order of creation is not enough.
    ps.createEmitter("Tail", 0, 0, 0, true);
    ps.createEmitter("Smoke", 0, 0, 0, true);
    ps.attach("Smoke", "T", 10, 99999, 0);
    ps.attach("Tail", "T", 10, 99999, 0);
    ps.follow("Tail", "Smoke");
    ps.follow("Smoke", "Spark");
    ps.start("Smoke");
    ps.start("Tail");
    ps.setPosition("Spark", 120, 40);
    ps.update(100);
    ps.setPosition("Spark", 300, 90);
    ps.update(100);
    std::vector<Sprite> s = sprites();
    ASSERT_EQ(s.size(), 4u);
    for (int i : {0, 1}) EXPECT_EQ(std::make_pair(s[i].x, s[i].y), std::make_pair(120.f, 40.f));
    for (int i : {2, 3}) EXPECT_EQ(std::make_pair(s[i].x, s[i].y), std::make_pair(300.f, 90.f));

    ps.follow("Smoke", "");
    ps.setPosition("Spark", 0, 0);
    ps.update(100);
    EXPECT_EQ(sprites().back().x, 300.f);
}

TEST_F(ParticlesTest, SoundPlaysOnceAtTheFirstStepAfterEachStart) {
    ps.createType("T", still());
    ps.createEmitter("Ground", 0, 0, 0, false);
    ps.createEmitter("Quiet", 0, 0, 0, false);
    ps.attach("Ground", "T", 10, 500, 0);
    ps.attach("Quiet", "T", 10, 500, 0);
    ps.setSound("Ground", 7);
    ps.start("Ground");
    ps.start("Quiet");
    EXPECT_TRUE(audio.played.empty());
    steps(60, 1000.0 / 60);
    EXPECT_EQ(audio.played, std::vector<SoundId>{7});
    EXPECT_EQ(audio.channels, std::vector<int>{-1});  // a free channel

    ps.start("Ground");
    ps.stop("Ground");
    EXPECT_EQ(audio.played.size(), 1u);
    ps.update(16);
    EXPECT_EQ(audio.played.size(), 2u);  // stopped at once, the bang still sounds
    steps(10, 16);
    EXPECT_EQ(audio.played.size(), 2u);
}

TEST_F(ParticlesTest, LoopingEmitterSoundsAgainAtEachNewCycle) {
    ps.createType("T", still());
    ps.createEmitter("E", 0, 0, 0, true);
    ps.attach("E", "T", 1, 300, 0);
    ps.setSound("E", 3);
    ps.start("E");
    steps(3, 100);  // the cycle ends with this step; the next one is the first of the new cycle
    EXPECT_EQ(audio.played.size(), 1u);
    steps(3, 100);
    EXPECT_EQ(audio.played.size(), 2u);
}

TEST_F(ParticlesTest, ClearRemovesParticlesTypesAndEmitters) {
    ps.createType("T", still());
    ps.createEmitter("E", 0, 0, 0, true);
    ps.attach("E", "T", 100, 99999, 0);
    ps.start("E");
    steps(5, 100);
    ASSERT_GT(ps.particleCount(), 0u);
    ps.clear();
    EXPECT_EQ(ps.particleCount(), 0u);
    EXPECT_FALSE(ps.hasEmitter("E"));
    EXPECT_FALSE(ps.running("E"));
    EXPECT_TRUE(drawn().empty());

    // The old names are gone: these calls change nothing (and say so on the console).
    ps.createEmitter("E2", 0, 0, 0, true);
    ps.attach("E2", "T", 100, 99999, 0);
    ps.start("E");
    ps.start("E2");
    steps(5, 100);
    EXPECT_EQ(ps.particleCount(), 0u);

    ps.createType("T", still("images/new.png"));
    ps.attach("E2", "T", 100, 99999, 0);
    steps(1, 100);
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_EQ(drawn()[0].image, "images/new.png");
}

TEST_F(ParticlesTest, HostileRatesAndStepsStayBounded) {
    ps.createType("T", still());
    ps.createEmitter("E", 0, 0, 0, true);
    ps.attach("E", "T", 1e30f, 1, 0);
    ps.start("E");
    ps.update(1e12);
    EXPECT_LE(ps.particleCount(), 1'000'000u);
    ps.update(std::numeric_limits<double>::quiet_NaN());
    ps.update(-50);
    EXPECT_TRUE(ps.running("E"));
}

}  // namespace
}  // namespace eng::test
