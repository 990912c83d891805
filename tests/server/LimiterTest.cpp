// The in-memory registration limit under a flood of addresses: its table stays bounded, and no
// client wins a fresh allowance by sending many other addresses.
#include <gtest/gtest.h>

#include <string>

#include "server/RateLimiter.h"

namespace quindle::server {
namespace {

std::string address(int n) {
    return std::to_string(10 + (n >> 16)) + "." + std::to_string((n >> 8) & 255) + "." + std::to_string(n & 255) + ".1";
}

struct Flood : ::testing::Test {
    double now = 1000;
    // Five at once, one more a minute: the registration limit's shape.
    TokenBucketLimiter limiter{5, 1, [this] { return now; }};

    void spend(const std::string& key) {
        while (limiter.allow(key)) {}
    }
};

TEST_F(Flood, ASpentAddressStaysSpentThroughMoreAddressesThanTheTableHolds) {
    spend("192.0.2.1");
    // One registration from each of 100,008 others, as an abuser behind a trusted proxy cycles
    // them: the table is full, and the abuser's own spent bucket is still in it.
    for (int i = 0; i < 100'008; ++i) ASSERT_TRUE(limiter.allow(address(i))) << i;
    EXPECT_LE(limiter.tracked(), 100'000u);
    now += 2.6;
    EXPECT_FALSE(limiter.allow("192.0.2.1"));
    // Its allowance still comes back at its own pace.
    now += 60;
    EXPECT_TRUE(limiter.allow("192.0.2.1"));
    EXPECT_FALSE(limiter.allow("192.0.2.1"));
}

TEST_F(Flood, FullBucketsGoFirstThenTheOldestWithAllowanceLeft) {
    TokenBucketLimiter small{5, 1, [this] { return now; }, 3};
    ASSERT_TRUE(small.allow("old"));     // 4 left
    ASSERT_TRUE(small.allow("recent"));  // 4 left
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(small.allow("spent"));
    now += 60;  // "old" and "recent" are full again, "spent" has one back
    ASSERT_TRUE(small.allow("recent"));
    // A newcomer takes the place of "old", the one full bucket left.
    ASSERT_TRUE(small.allow("new"));
    EXPECT_TRUE(small.allow("spent"));
    EXPECT_FALSE(small.allow("spent"));  // remembered, not given a fresh five
    // Next the oldest with allowance left ("recent", 4 of 5), never "spent".
    ASSERT_TRUE(small.allow("newer"));
    EXPECT_FALSE(small.allow("spent"));
    EXPECT_EQ(small.tracked(), 3u);
}

TEST_F(Flood, WhenEveryBucketIsSpentNewcomersShareOneAndNothingIsForgotten) {
    TokenBucketLimiter small{2, 0, [this] { return now; }, 100};
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(small.allow(address(i)));
        ASSERT_TRUE(small.allow(address(i)));
    }
    // Past the table's size the newcomers share one bucket of the same shape.
    EXPECT_TRUE(small.allow("late1"));
    EXPECT_TRUE(small.allow("late2"));
    EXPECT_FALSE(small.allow("late3"));
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(small.allow(address(i))) << i;
    EXPECT_EQ(small.tracked(), 100u);
}

}  // namespace
}  // namespace quindle::server
