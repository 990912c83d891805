// The writer's line while the store hangs: a write that waited past its limit is given up
// without a commit, and a full line takes no more, so neither a write's wait nor the line's
// memory grows without end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/WriteQueue.h"

namespace quindle::server {
namespace {

TEST(WriteQueue, WritesThatWaitedTooLongAreGivenUpAndAFullLineTakesNoMore) {
    std::mutex mu;
    std::condition_variable cv;
    bool released = false, first = true;
    std::vector<int> committed, expired;
    WriteQueue<int> queue(
        8, 1.0,
        [&](std::vector<int>& batch) {
            std::unique_lock lock(mu);
            if (!batch.empty() && first) {
                first = false;
                cv.wait(lock, [&] { return released; });  // a store that hangs
            }
            committed.insert(committed.end(), batch.begin(), batch.end());
        },
        [&](int& job) {
            std::lock_guard lock(mu);
            expired.push_back(job);
        },
        0.05, 4);
    queue.start();
    ASSERT_TRUE(queue.submit(1));
    while (true) {  // until the writer holds job 1
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mu);
        if (!first) break;
    }
    for (int j = 2; j <= 5; ++j) EXPECT_TRUE(queue.submit(int(j)));
    EXPECT_FALSE(queue.submit(6));  // four in line: full
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(mu);
        released = true;
    }
    cv.notify_all();
    for (bool drained = false; !drained;) {  // until the writer has been through the line
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mu);
        drained = expired.size() == 4;
    }
    EXPECT_TRUE(queue.submit(7));  // fresh: committed
    queue.stop();
    EXPECT_EQ(committed, (std::vector<int>{1, 7}));
    EXPECT_EQ(expired, (std::vector<int>{2, 3, 4, 5}));
}

}  // namespace
}  // namespace quindle::server
