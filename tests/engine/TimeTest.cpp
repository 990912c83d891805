// Timers, tweens and frame callbacks on the virtual clock.
#include <vector>

#include "tests/engine/EngineFixture.h"

namespace {

using TimeTest = qtest::EngineFixture;

TEST_F(TimeTest, RepeatingTimersFireAtTheirOwnDueTimes) {
    std::vector<double> at;
    eng::TaskId id = engine->every(1000, [&] { at.push_back(clock.nowMs()); });
    advance(3500);
    EXPECT_EQ(at, (std::vector<double>{1000, 2000, 3000}));
    engine->scheduler().cancel(id);
    advance(2000);
    EXPECT_EQ(at.size(), 3u);

    // A limited count, and a period that doesn't fall on a frame: the timer still sees its own time.
    at.clear();
    engine->every(
        250, [&] { at.push_back(clock.nowMs()); }, 3);
    advance(1000);
    EXPECT_EQ(at, (std::vector<double>{5750, 6000, 6250}));
}

TEST_F(TimeTest, ATimerCancelledByAnotherInTheSameFrameStaysSilent) {
    int b = 0;
    eng::TaskId second = 0;
    engine->after(100, [&] { engine->scheduler().cancel(second); });
    second = engine->after(100, [&] { ++b; });
    advance(200);
    EXPECT_EQ(b, 0);
}

TEST_F(TimeTest, TweensMoveLinearlyAfterTheirDelayAndReportOnce) {
    auto* r = engine->stage().scenes().add<eng::Rect>(10, 10);
    r->x = 0;
    int done = 0;
    engine->tween(r, eng::TweenTo{0.0f, 100.0f, {}}, 200, 200, [&] { ++done; });
    advance(200);
    EXPECT_FLOAT_EQ(r->alpha, 1);
    EXPECT_FLOAT_EQ(r->x, 0);
    advance(100);
    EXPECT_NEAR(r->alpha, 0.5f, 0.01f);
    EXPECT_NEAR(r->x, 50, 1);
    advance(150);
    EXPECT_FLOAT_EQ(r->alpha, 0);
    EXPECT_FLOAT_EQ(r->x, 100);
    EXPECT_EQ(done, 1);

    // A tween whose object is removed dies with it, without calling back.
    auto* gone = engine->stage().scenes().add<eng::Rect>(10, 10);
    engine->tween(gone, eng::TweenTo{0.0f, {}, {}}, 100, 0, [&] { ++done; });
    gone->removeSelf();
    advance(200);
    EXPECT_EQ(done, 1);
}

TEST(FixedSteps, CountThirtyPerSecondWhateverTheFrameRate) {
    for (int fps : {30, 60, 144}) {
        eng::Scheduler s;
        int steps = 0;
        std::vector<int> perFrame;
        s.onStep(0, 30, [&] { ++steps; });
        for (int k = 1; k <= fps; ++k) {
            int before = steps;
            s.update(k * 1000.0 / fps, 1000.0 / fps);
            perFrame.push_back(steps - before);
        }
        EXPECT_EQ(steps, 30) << fps;
        if (fps == 30) {
            for (int n : perFrame) EXPECT_EQ(n, 1);
        }
    }
}

}  // namespace
