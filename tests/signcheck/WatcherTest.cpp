// The tracker on its worker thread: frames handed over while it is busy replace each other
// instead of queueing, results come back numbered by frame, and the real networks find a hand.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "signcheck/Watcher.h"
#include "tests/signcheck/Pictures.h"

namespace signcheck {
namespace {

// A tracker that holds its first look until released, and records the first byte of each frame.
class GatedTracker : public HandTracker {
public:
    std::promise<void> entered, release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> looks{0};
    std::vector<int> firstBytes;

    std::optional<Hand> track(const uint8_t* rgb, int, int) override {
        if (looks == 0) entered.set_value();
        gate.wait();
        firstBytes.push_back(rgb[0]);
        ++looks;
        Hand h;
        h.presence = rgb[0] / 255.f;
        return h;
    }
    std::optional<Hand> lookIn(const uint8_t*, int, int, const Region&) override { return std::nullopt; }
    void reset() override {}
    void setGuide(std::optional<Region>) override {}
    std::optional<Region> tracked() const override { return std::nullopt; }
};

TEST(Watcher, FramesWhileBusyReplaceEachOtherAndTheNewestIsLookedAt) {
    auto owned = std::make_unique<GatedTracker>();
    GatedTracker* tracker = owned.get();
    Watcher watcher(std::move(owned));
    EXPECT_EQ(watcher.latest().frame, 0u);
    std::vector<uint8_t> frame(4 * 4 * 3);
    frame[0] = 1;
    EXPECT_EQ(watcher.submit(frame.data(), 4, 4), 1u);
    tracker->entered.get_future().wait();
    // The worker now holds frame 1; nine more come while it is busy, and submit never waits.
    for (int i = 2; i <= 10; ++i) {
        frame[0] = uint8_t(i);
        EXPECT_EQ(watcher.submit(frame.data(), 4, 4), uint64_t(i));
    }
    tracker->release.set_value();
    ASSERT_TRUE(watcher.waitFor(10, 10000));
    Sighting s = watcher.latest();
    EXPECT_EQ(s.frame, 10u);
    ASSERT_TRUE(s.hand);
    EXPECT_FLOAT_EQ(s.hand->presence, 10 / 255.f);
    // Frame 1, then straight to the newest: 2 to 9 were dropped.
    EXPECT_EQ(tracker->looks.load(), 2);
    EXPECT_EQ(tracker->firstBytes, (std::vector<int>{1, 10}));
    // Bad frames are refused and change nothing.
    EXPECT_EQ(watcher.submit(nullptr, 4, 4), 0u);
    EXPECT_EQ(watcher.submit(frame.data(), 0, 4), 0u);
    EXPECT_EQ(watcher.latest().frame, 10u);
}

TEST(Watcher, FindsTheHandInACameraFrameOffTheCallersThread) {
    std::string error;
    auto tracker = HandTracker::open(std::string(QUINDLE_ASSETS_DIR) + "/handmodel", error);
    ASSERT_TRUE(tracker) << error;
    Watcher watcher(std::move(tracker));
    auto f = test::signFrame("5", 640, 480);
    ASSERT_FALSE(f.rgb.empty());
    uint64_t n = watcher.submit(f.rgb.data(), f.w, f.h);
    ASSERT_TRUE(watcher.waitFor(n, 60000));
    Sighting s = watcher.latest();
    ASSERT_TRUE(s.hand);
    EXPECT_GT(s.hand->presence, 0.9f);
    watcher.reset();
    EXPECT_FALSE(watcher.latest().hand);
}

// A tracker whose networks throw on every frame whose first byte is 0 (as OpenCV does on a frame
// it cannot take, or when memory runs out).
class ThrowingTracker : public HandTracker {
public:
    std::atomic<int> resets{0};
    std::optional<Hand> track(const uint8_t* rgb, int, int) override {
        if (rgb[0] == 0) throw std::runtime_error("cannot take this frame");
        return Hand{};
    }
    std::optional<Hand> lookIn(const uint8_t*, int, int, const Region&) override { return std::nullopt; }
    void reset() override { ++resets; }
    void setGuide(std::optional<Region>) override {}
    std::optional<Region> tracked() const override { return std::nullopt; }
};

TEST(Watcher, ATrackerThatThrowsIsReportedAndTheNextFrameIsLookedAtAfresh) {
    auto owned = std::make_unique<ThrowingTracker>();
    ThrowingTracker* tracker = owned.get();
    Watcher watcher(std::move(owned));
    std::vector<uint8_t> frame(4 * 4 * 3, 0);
    uint64_t bad = watcher.submit(frame.data(), 4, 4);
    ASSERT_TRUE(watcher.waitFor(bad, 5000));
    Sighting s = watcher.latest();
    EXPECT_EQ(s.frame, bad);
    EXPECT_FALSE(s.hand);
    EXPECT_EQ(s.failure, "cannot take this frame");
    EXPECT_GE(tracker->resets.load(), 1);
    frame[0] = 9;
    uint64_t good = watcher.submit(frame.data(), 4, 4);
    ASSERT_TRUE(watcher.waitFor(good, 5000));
    s = watcher.latest();
    EXPECT_TRUE(s.hand);
    EXPECT_TRUE(s.failure.empty());
}

}  // namespace
}  // namespace signcheck
