// The driver's `hand` op through the real binary: a sign's 21 landmarks in millimetres in the
// signer's frame, a moving sign's path over its loop, the mirror image, and refusals that leave
// the driver answering.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/DriverProcess.h"

namespace {

using nlohmann::json;

struct P {
    double x, y, z;
};
P at(const json& points, int k) { return {points[k][0], points[k][1], points[k][2]}; }
double dist(P a, P b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

constexpr int kWrist = 0, kThumbTip = 4, kIndexBase = 5, kIndexTip = 8, kPinkyTip = 20;

TEST(HandOp, StillSignsGiveTheModelsLandmarksInTheSignersFrame) {
    qtest::DriverProcess app;
    json f = app.ok({{"op", "hand"}, {"sign", "f"}});
    EXPECT_EQ(f["sign"], "f");
    EXPECT_EQ(f["units"], "mm");
    EXPECT_EQ(f["motion"], "none");
    ASSERT_EQ(f["landmarks"].size(), 21u);
    for (const json& p : f["landmarks"]) ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(f.count("frames"), 0u);
    // F: the index tip rests on the thumb tip (the ends of two round tips, a pad apart).
    EXPECT_LT(dist(at(f["landmarks"], kThumbTip), at(f["landmarks"], kIndexTip)), 20);
    EXPECT_NEAR(at(f["landmarks"], kWrist).x, 0, 0.01);

    // 1: the index points up (y up) a hand's length above the wrist; 5: the right hand's thumb
    // is on the viewer's right (+x), and a left hand's the mirror image.
    json one = app.ok({{"op", "hand"}, {"sign", "1"}});
    EXPECT_GT(at(one["landmarks"], kIndexTip).y, at(one["landmarks"], kWrist).y + 120);
    json five = app.ok({{"op", "hand"}, {"sign", "5"}});
    json left = app.ok({{"op", "hand"}, {"sign", "5"}, {"left_handed", true}});
    EXPECT_GT(at(five["landmarks"], kThumbTip).x, at(five["landmarks"], kIndexBase).x + 30);
    for (int k = 0; k < 21; ++k) {
        EXPECT_NEAR(at(left["landmarks"], k).x, -at(five["landmarks"], k).x, 0.011) << k;
        EXPECT_NEAR(at(left["landmarks"], k).y, at(five["landmarks"], k).y, 0.011) << k;
    }
}

TEST(HandOp, FramesFollowAMovingSignOverItsLoop) {
    qtest::DriverProcess app;
    json j = app.ok({{"op", "hand"}, {"sign", "j"}, {"frames", 30}});
    EXPECT_EQ(j["motion"], "j");
    EXPECT_GT(j["loop_seconds"].get<double>(), 1);
    ASSERT_EQ(j["frames"].size(), 30u);
    // The loop starts from the still pose; the pinky draws J: down, then the hook.
    for (int k = 0; k < 21; ++k) EXPECT_LT(dist(at(j["frames"][0], k), at(j["landmarks"], k)), 0.02) << k;
    double lowest = 1e9;
    for (const json& frame : j["frames"]) lowest = std::min(lowest, at(frame, kPinkyTip).y);
    EXPECT_LT(lowest, at(j["landmarks"], kPinkyTip).y - 25);
    // The hand keeps its shape as it moves.
    for (const json& frame : j["frames"])
        EXPECT_NEAR(dist(at(frame, kWrist), at(frame, kPinkyTip)),
                    dist(at(j["landmarks"], kWrist), at(j["landmarks"], kPinkyTip)), 0.05);
    // A still sign has one frame.
    EXPECT_EQ(app.ok({{"op", "hand"}, {"sign", "a"}, {"frames", 12}})["frames"].size(), 1u);
}

TEST(HandOp, BadCommandsAreRefusedAndTheDriverAnswersOn) {
    qtest::DriverProcess app;
    const json bad[] = {
        {{"op", "hand"}},
        {{"op", "hand"}, {"sign", 7}},
        {{"op", "hand"}, {"sign", "zz"}},
        {{"op", "hand"}, {"sign", "../f"}},
        {{"op", "hand"}, {"sign", "j"}, {"frames", 0}},
        {{"op", "hand"}, {"sign", "j"}, {"frames", 2.5}},
        {{"op", "hand"}, {"sign", "j"}, {"frames", "30"}},
        {{"op", "hand"}, {"sign", "j"}, {"frames", 100000}},
        {{"op", "hand"}, {"sign", "f"}, {"left_handed", "yes"}},
    };
    for (const json& c : bad) {
        json r = app.cmd(c);
        EXPECT_EQ(r["ok"], false) << c.dump();
        EXPECT_TRUE(r["error"].is_string() && !r["error"].get<std::string>().empty()) << c.dump();
    }
    EXPECT_EQ(app.ok({{"op", "hand"}, {"sign", "10"}})["motion"], "shake");
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
