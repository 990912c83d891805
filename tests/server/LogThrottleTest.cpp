// Failure lines while storage is down: one a second per cause, each telling how many it stands
// for, none lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/LogThrottle.h"

namespace quindle::server {
namespace {

TEST(LogThrottle, OneLineASecondPerCauseWithTheCountOfTheRest) {
    int64_t now = 100;
    std::vector<std::string> lines;
    LogThrottle log([&] { return now; }, [&](const std::string& l) { lines.push_back(l); });
    for (int i = 0; i < 3000; ++i) log.note("storage failed: disk full");
    log.note("ranks failed: connection refused");
    EXPECT_EQ(lines, (std::vector<std::string>{"storage failed: disk full", "ranks failed: connection refused"}));

    // The next second's first failure tells the 2,999 that went untold.
    now = 101;
    log.note("storage failed: disk full");
    log.note("storage failed: disk full");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "storage failed: disk full (and 2999 more like it since the last such line)");

    // The outage ends: a flush a moment later tells the one left, and nothing else repeats.
    log.flush();
    EXPECT_EQ(lines.size(), 3u);  // still within its second
    now = 102;
    log.flush();
    log.flush();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "storage failed: disk full");
    now = 103;
    log.note("ranks failed: connection refused");
    EXPECT_EQ(lines.back(), "ranks failed: connection refused");
}

TEST(LogThrottle, EverDifferentCausesStillMakeABoundedLog) {
    int64_t now = 100;
    std::vector<std::string> lines;
    LogThrottle log([&] { return now; }, [&](const std::string& l) { lines.push_back(l); });
    for (int i = 0; i < 100'000; ++i) log.note("storage failed: " + std::to_string(i));
    EXPECT_LE(lines.size(), 300u);
}

}  // namespace
}  // namespace quindle::server
