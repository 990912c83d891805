// The board refuses what no real play reaches: a total above what all the levels give, a level
// beyond the last, a total that grew faster than play allows since the last accepted one. A
// refusal is a 422 with its reason, counted, and changes nothing; a score at play's own limits
// is accepted.
#include <nlohmann/json.hpp>

#include "server/ScoreRules.h"
#include "tests/server/ServerFixture.h"

namespace quindle::server::testing {
namespace {

class ScoreRulesTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        settings_.unixClock = [this] { return unixNow_.load(); };
        restart();
    }
    HttpResult score(const std::string& id, int64_t total, int level) {
        return get("/quindle/player_insert.php?flag=3&total_score=" + std::to_string(total) +
                   "&level_reached=" + std::to_string(level) + "&id=" + id);
    }
    int64_t refusedCount() { return nlohmann::json::parse(get("/health").body).value("refused_scores", -1); }
};

TEST_P(ScoreRulesTest, ImpossibleScoresAreRefusedCountedAndChangeNothing) {
    const ScoreRules rules = ScoreRules::builtIn(settings_.answersPerSecond);
    ASSERT_EQ(rules.levels(), 10);  // assets/levels.json
    const int64_t perSecond = 100 * settings_.answersPerSecond;
    const std::string other = registerPlayer("Other");
    const std::string id = registerPlayer("Kid");  // a score of 0, reached now
    struct Step {
        const char* what;
        int64_t wait;  // seconds since the step before
        int64_t total;
        int level;
        long status;
        const char* reason;  // the start of the error header
    };
    const Step steps[] = {
        {"a second's play at the fastest pace", 0, perSecond, 1, 200, ""},
        {"more than a second more gives", 0, 2 * perSecond + 100, 1, 422, "total_score grew faster than play"},
        {"that same total a second later", 1, 2 * perSecond + 100, 1, 200, ""},
        {"above every level's best together", 100000, rules.maxTotal() + 1, 1, 422, "total_score above the"},
        {"a level beyond the last", 0, 5000, 11, 422, "level_reached beyond the last"},
        {"every level at its best", 0, rules.maxTotal(), 10, 200, ""},
        {"the board's resend of the same total", 0, rules.maxTotal(), 10, 200, ""},
    };
    int64_t accepted = 0;
    int refused = 0;
    for (const Step& s : steps) {
        unixNow_ += s.wait;
        const std::string rankBefore = rank(id);
        const nlohmann::json listBefore = list();
        HttpResult r = score(id, s.total, s.level);
        EXPECT_EQ(r.status, s.status) << s.what << ": " << r.error;
        EXPECT_EQ(r.error.rfind(s.reason, 0), 0u) << s.what << ": " << r.error;
        EXPECT_EQ(r.body, "") << s.what;
        if (r.status == 200) {
            accepted = s.total;
        } else {
            ++refused;
            EXPECT_EQ(rank(id), rankBefore) << s.what;
            EXPECT_EQ(list(), listBefore) << s.what;
        }
        EXPECT_EQ(refusedCount(), refused) << s.what;
    }
    EXPECT_EQ(list()[0]["total_score"], accepted);

    // When the last score was reached outlives a restart: a gain at once after it is still
    // judged from that moment.
    unixNow_ += 1;
    setScore(other, perSecond);
    restart();
    EXPECT_EQ(score(other, 3 * perSecond, 1).status, 422);
    unixNow_ += 2;
    EXPECT_EQ(score(other, 3 * perSecond, 1).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScoreRulesTest, everyBackend(), backendName);

}  // namespace
}  // namespace quindle::server::testing
