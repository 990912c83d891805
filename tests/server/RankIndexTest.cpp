// The order-statistic index against a sorted vector, through inserts, erases
// and lookups at every kind of position.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "server/TreapRankIndex.h"

namespace quindle::server {
namespace {

TEST(RankIndex, CountsMatchASortedVectorThroughInsertsAndErases) {
    std::mt19937_64 rng(99);
    TreapRankIndex index;
    std::vector<RankKey> oracle;  // kept sorted by rankBefore
    int64_t seq = 0;
    for (int op = 0; op < 20000; ++op) {
        bool erase = !oracle.empty() && rng() % 3 == 0;
        if (erase) {
            size_t at = rng() % oracle.size();
            ASSERT_TRUE(index.erase(oracle[at]));
            oracle.erase(oracle.begin() + static_cast<long>(at));
        } else {
            RankKey key{static_cast<int64_t>(rng() % 50), seq++};
            index.insert(key);
            oracle.insert(std::upper_bound(oracle.begin(), oracle.end(), key, rankBefore), key);
        }
        ASSERT_EQ(index.size(), oracle.size());
        int64_t probe = static_cast<int64_t>(rng() % 52) - 1;  // also below and above every score
        auto above = std::count_if(oracle.begin(), oracle.end(), [&](const RankKey& k) { return k.score > probe; });
        ASSERT_EQ(index.countAbove(probe), static_cast<size_t>(above)) << "op " << op;
        if (!oracle.empty()) {
            size_t at = rng() % oracle.size();
            ASSERT_EQ(index.position(oracle[at]), at);
        }
    }
    EXPECT_FALSE(index.erase(RankKey{7, -1}));  // never inserted
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.countAbove(0), 0u);
}

}  // namespace
}  // namespace quindle::server
