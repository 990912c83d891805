// A particle's life: what it is born with, its step, its death, and how it is handed to the sink.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>

#include "tests/particles/ParticleFixture.h"

namespace eng::test {
namespace {

constexpr float kTol = 1e-3f;

TEST_F(ParticlesTest, StepFollowsTheOrderOfItsRules) {
    ParticleType t = still();
    t.startSpeed = 100;
    t.speedChange = 0.5f;
    t.weight = 0.1f;  // 98 units/s^2 down
    t.scaleIn = 1;
    t.scaleOutDelay = 150;
    t.scaleOut = -2;
    t.alphaStart = 0.5f;
    t.fadeIn = 2;
    t.fadeOutDelay = 150;
    t.fadeOut = -1;
    t.rotationChange = 90;
    // Facing right at scale 2: born with velocity (200, 0), drawn twice as large.
    single(t, 90, 2);

    struct Expect {
        float x, y, width, rotation, alpha;
    };
    // By hand, 100 ms steps: x += vx/10, then vx *= 1.05; vy = vy * 1.05 + 9.8.
    const Expect expected[] = {
        {0, 0, 20, 0, 0.5f},        // as born
        {20, 0, 22, 9, 0.7f},       // scale and fade in: age 100 is not past 150
        {41, 0.98f, 18, 18, 0.6f},  // age 200: scale out and fade out
        {63.05f, 2.989f, 14, 27, 0.5f},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) ps.update(100);
        const Sprite s = sprites().at(0);
        EXPECT_NEAR(s.x, expected[i].x, kTol);
        EXPECT_NEAR(s.y, expected[i].y, kTol);
        EXPECT_NEAR(s.width, expected[i].width, kTol);
        EXPECT_NEAR(s.height, 2 * expected[i].width, kTol);
        EXPECT_NEAR(s.rotation, expected[i].rotation, kTol);
        EXPECT_NEAR(s.alpha, expected[i].alpha, kTol);
    }
}

struct PhaseCase {
    const char* name;
    std::function<void(ParticleType&)> set;
    std::vector<float> alpha, size;  // after each 100 ms step
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class PhaseTest : public ParticlesTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(PhaseTest, OpacityAndSizeChangeByPhase) {
    const PhaseCase& c = GetParam();
    ParticleType t = still();
    c.set(t);
    single(t);
    for (size_t i = 0; i < c.alpha.size(); ++i) {
        SCOPED_TRACE(i);
        ps.update(100);
        const Sprite s = sprites().at(0);
        EXPECT_NEAR(s.alpha, c.alpha[i], kTol);
        EXPECT_NEAR(s.width / 10, c.size[i], kTol);
    }
}

INSTANTIATE_TEST_SUITE_P(Particles, PhaseTest,
                         ::testing::Values(PhaseCase{"InThenOutAfterTheDelay",
                                                     [](ParticleType& t) {
                                                         t.alphaStart = 0;
                                                         t.fadeIn = 1;
                                                         t.fadeOutDelay = 200;
                                                         t.fadeOut = -0.5f;
                                                         t.scaleIn = 1;
                                                         t.scaleOutDelay = 200;
                                                         t.scaleOut = -2;
                                                     },
                                                     {0.1f, 0.2f, 0.15f, 0.1f},
                                                     {1.1f, 1.2f, 1.0f, 0.8f}},
                                           PhaseCase{"OpacityNeverRisesAboveOne",
                                                     [](ParticleType& t) {
                                                         t.alphaStart = 0.9f;
                                                         t.fadeIn = 5;
                                                         t.fadeOutDelay = 250;
                                                         t.fadeOut = -1;
                                                     },
                                                     {1, 1, 0.9f},
                                                     {1, 1, 1}},
                                           PhaseCase{"NoFadeOutKeepsFadingIn",
                                                     [](ParticleType& t) {
                                                         t.alphaStart = 0.2f;
                                                         t.fadeIn = 1;
                                                         t.fadeOutDelay = 100;
                                                     },
                                                     {0.3f, 0.4f, 0.5f},
                                                     {1, 1, 1}},
                                           PhaseCase{"NoScaleOutKeepsScalingIn",
                                                     [](ParticleType& t) {
                                                         t.scaleIn = 1;
                                                         t.scaleOutDelay = 100;
                                                     },
                                                     {1, 1, 1},
                                                     {1.1f, 1.2f, 1.3f}},
                                           PhaseCase{"OutFromBirthWithoutDelay",
                                                     [](ParticleType& t) {
                                                         t.alphaStart = 0.75f;
                                                         t.fadeIn = 3;
                                                         t.fadeOut = -0.5f;
                                                     },
                                                     {0.7f, 0.65f},
                                                     {1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeathCase {
    const char* name;
    std::function<void(ParticleType&)> set;
    float x, y, rotation;  // where the emitter stands on a 100 x 100 screen, where it faces
    int diesAtStep;        // 0: still alive after five steps
};

void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class DeathTest : public ParticlesTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathTest, DiesAtTheFirstStepPastItsLimit) {
    const DeathCase& c = GetParam();
    ParticleType t = still();
    c.set(t);
    ps.setScreenBounds(0, 0, 100, 100);
    single(t, c.rotation, 1, c.x, c.y);
    for (int step = 1; step <= 5; ++step) {
        ps.update(100);
        const bool dead = c.diesAtStep != 0 && step >= c.diesAtStep;
        ASSERT_EQ(ps.particleCount(), dead ? 0u : 1u) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Particles, DeathTest,
                         ::testing::Values(DeathCase{"LifeTimeOver", [](ParticleType& t) { t.lifeTime = 300; }, 50, 50,
                                                     0, 3},
                                           DeathCase{"SizeBelowLimit",
                                                     [](ParticleType& t) {
                                                         t.scaleStart = 0.25f;
                                                         t.scaleIn = -1;
                                                     },
                                                     50, 50, 0, 3},
                                           DeathCase{"OpacityBelowZero",
                                                     [](ParticleType& t) {
                                                         t.alphaStart = 0.25f;
                                                         t.fadeIn = -1;
                                                     },
                                                     50, 50, 0, 3},
                                           DeathCase{"LeavesTheRightEdge",
                                                     [](ParticleType& t) {
                                                         t.startSpeed = 400;
                                                         t.killOutsideScreen = true;
                                                     },
                                                     0, 50, 90, 3},
                                           DeathCase{"LeavesTheTopEdge",
                                                     [](ParticleType& t) {
                                                         t.startSpeed = 400;
                                                         t.killOutsideScreen = true;
                                                     },
                                                     50, 0, 0, 1},
                                           DeathCase{"OutsideWithoutKillOutsideScreen",
                                                     [](ParticleType& t) { t.startSpeed = 400; }, 50, 0, 0, 0},
                                           DeathCase{"NoLimitReached",
                                                     [](ParticleType& t) {
                                                         t.lifeTime = 600;
                                                         t.killOutsideScreen = true;
                                                     },
                                                     50, 50, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticlesTest, AnchorIsClampedIntoThePicture) {
    const std::pair<float, float> cases[] = {{16, 1}, {-3, 0}, {0.25f, 0.25f}};
    for (auto [given, drawnAs] : cases) {
        ps.clear();
        ParticleType t = still();
        t.anchorY = given;
        single(t);
        EXPECT_EQ(sprites().at(0).anchorY, drawnAs) << given;
    }
}

TEST_F(ParticlesTest, AutoOrientationPointsTheTopAlongTheMotion) {
    ParticleType t = still();
    t.startSpeed = 100;
    t.weight = 0.1f;
    t.rotationChange = 500;  // ignored
    t.autoOrientation = true;
    single(t, 90);
    EXPECT_NEAR(sprites().at(0).rotation, 90, kTol);
    ps.update(100);  // velocity (100, 9.8): a little below the horizontal
    EXPECT_NEAR(sprites().at(0).rotation, std::atan2(100.0, -9.8) * 180 / std::numbers::pi, kTol);
}

// Directions from the positions after one 100 ms step; turns as born.
struct Births {
    std::vector<double> directions;
    std::vector<float> turns;
};

Births births(uint32_t seed, float emitterRotation) {
    Random random(seed);
    ParticleSystem ps(random, nullptr);
    ParticleType t = still();
    t.startSpeed = 100;
    t.directionVariation = 90;
    t.rotationVariation = 360;
    ps.createType("T", t);
    ps.createEmitter("E", 0, 0, emitterRotation, false);
    ps.attach("E", "T", 5000, 100, 0);
    ps.start("E");
    ps.update(100);
    Births b;
    RecordingSink sink;
    ps.draw(sink);
    for (const Sprite& s : sink.runs.at(0).sprites) b.turns.push_back(s.rotation);
    ps.update(100);
    RecordingSink moved;
    ps.draw(moved);
    for (const Sprite& s : moved.runs.at(0).sprites)
        b.directions.push_back(std::atan2(s.x, -s.y) * 180 / std::numbers::pi);
    return b;
}

TEST(ParticleBirth, DirectionSpreadsAroundTheEmitterAndTheTurnIgnoresIt) {
    const Births b = births(99, 60);
    ASSERT_EQ(b.directions.size(), 500u);
    const auto [dmin, dmax] = std::minmax_element(b.directions.begin(), b.directions.end());
    EXPECT_GE(*dmin, 15 - 1e-3);
    EXPECT_LT(*dmin, 18);  // both sides reached: the spread is 45 degrees each way
    EXPECT_LE(*dmax, 105 + 1e-3);
    EXPECT_GT(*dmax, 102);
    for (float turn : b.turns) {
        EXPECT_EQ(turn, std::round(turn));
        EXPECT_GE(turn, 1);
        EXPECT_LE(turn, 360);
    }
    EXPECT_EQ(births(99, 0).turns, b.turns);
}

TEST_F(ParticlesTest, DrawHandsOverRunsInBirthOrder) {
    ParticleType a = still("a.png"), b = still("b.png"), c = still("a.png");
    b.lifeTime = 150;
    c.lifeTime = 150;
    c.blend = Blend::Additive;
    ps.createType("A", a);
    ps.createType("B", b);
    ps.createType("C", c);
    // One birth time each: EA at 100 ms (two), EB at 200, EC at 300, ED at 400.
    const struct {
        const char* name;
        const char* type;
        float x, rate, delay;
    } emitters[] = {{"EA", "A", 1, 20, 0}, {"EB", "B", 2, 10, 100}, {"EC", "C", 3, 10, 200}, {"ED", "A", 4, 10, 300}};
    for (const auto& e : emitters) {
        ps.createEmitter(e.name, e.x, 0, 0, false);
        ps.attach(e.name, e.type, e.rate, 100, e.delay);
        ps.start(e.name);
    }
    auto summary = [&] {
        std::vector<std::tuple<std::string, Blend, std::vector<float>>> out;
        for (const DrawnRun& r : drawn()) {
            std::vector<float> xs;
            for (const Sprite& s : r.sprites) xs.push_back(s.x);
            out.emplace_back(r.image, r.blend, xs);
        }
        return out;
    };
    using R = std::tuple<std::string, Blend, std::vector<float>>;
    steps(3, 100);
    EXPECT_EQ(summary(),
              (std::vector<R>{
                  {"a.png", Blend::Normal, {1, 1}}, {"b.png", Blend::Normal, {2}}, {"a.png", Blend::Additive, {3}}}));
    ps.update(100);  // B dies, D is born
    EXPECT_EQ(summary(),
              (std::vector<R>{
                  {"a.png", Blend::Normal, {1, 1}}, {"a.png", Blend::Additive, {3}}, {"a.png", Blend::Normal, {4}}}));
    ps.update(100);  // C dies: what is left is one run, still in birth order
    EXPECT_EQ(summary(), (std::vector<R>{{"a.png", Blend::Normal, {1, 1, 4}}}));
}

}  // namespace
}  // namespace eng::test
