// Review's questions from a history: which signs a round asks and in what order, the wrong
// choices the learner's own mix-ups give, and a round that goes on until each is answered right.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"
#include "model/ReviewRound.h"
#include "model/Signs.h"

namespace {

using quindle::ProgressSummary;

constexpr int64_t kNow = 1'715'000'000'000, kMin = 60'000, kDay = 24 * 60 * kMin;

// A summary from answers, each (asked, answered, minutes before now).
ProgressSummary summaryOf(std::initializer_list<std::tuple<const char*, const char*, int64_t>> answers) {
    ProgressSummary s;
    for (const auto& [asked, answered, minutesAgo] : answers) {
        quindle::AnswerRecord r;
        r.answer = {"practice", asked, answered, 1000};
        r.right = std::string(asked) == answered;
        r.at = kNow - minutesAgo * kMin;
        r.day = "2024-05-06";
        s.count(r);
    }
    return s;
}

TEST(ReviewRound, AsksTheDueAndWeakSignsWeakestFirst) {
    const ProgressSummary s = summaryOf({
        {"a", "a", 3 * 24 * 60},  // box 2 three days ago: overdue
        {"b", "b", 5},            // box 2 five minutes ago: not due yet
        {"c", "o", 60},           // wrong: box 1
        {"d", "d", 2 * 24 * 60},
        {"d", "d", 24 * 60},  // box 3 a day ago: due just now
        {"e", "s", 30},       // wrong later than c
        {"f", "f", 50},
        {"f", "9", 40},
        {"f", "f", 20},  // right after a mistake twenty minutes ago: learning, due
    });
    EXPECT_EQ(quindle::signsToReview(s, kNow), (std::vector<std::string>{"c", "e", "a", "f", "d"}));
    EXPECT_EQ(quindle::signsToReview(s, kNow, 2), (std::vector<std::string>{"c", "e"}));
    EXPECT_TRUE(quindle::signsToReview(s, kNow - 3 * 24 * 60 * kMin).empty());  // before anything was answered
    EXPECT_TRUE(quindle::signsToReview(ProgressSummary{}, kNow).empty());       // never-seen signs are practice's
}

TEST(ReviewRound, WrongChoicesAreTheSignsTheLearnerMixesUpLookAlikesFirst) {
    struct Case {
        const char* what;
        ProgressSummary summary;
        const char* sign;
        std::vector<std::string> first;  // the choices that must come, in this order
        bool restAreLetters;
    } cases[] = {
        {"mixed up with two look-alikes and one other sign",
         summaryOf({{"m", "b", 9}, {"m", "b", 8}, {"m", "b", 7}, {"m", "t", 6}, {"n", "m", 5}, {"n", "m", 4}}),
         "m",
         {"n", "t", "b"},
         true},
        {"more mix-ups than places: the look-alikes win, then the most often",
         summaryOf(
             {{"e", "x", 9}, {"e", "x", 8}, {"e", "x", 7}, {"e", "r", 6}, {"e", "z", 5}, {"e", "z", 4}, {"e", "o", 3}}),
         "e",
         {"o", "x", "z"},
         true},
        {"never mixed up: its look-alikes, then other letters", summaryOf({}), "m", {"n", "t"}, true},
        {"a number's look-alike is a letter, and the rest are numbers", summaryOf({}), "10", {"a"}, false},
        {"a sign with more look-alikes than places", summaryOf({}), "t", {"a", "s", "n"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            eng::Random random(seed);
            std::vector<std::string> got = quindle::reviewWrongChoices(c.summary, c.sign, random);
            ASSERT_EQ(got.size(), 3u);
            EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), 3u);
            for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(got[i], c.first[i]);
            for (size_t i = c.first.size(); i < 3; ++i) {
                EXPECT_NE(got[i], c.sign);
                EXPECT_TRUE(quindle::isSign(got[i]));
                EXPECT_EQ(std::isalpha(static_cast<unsigned char>(got[i][0])) != 0, c.restAreLetters) << got[i];
            }
        }
    }
}

TEST(ReviewRound, GoesOnUntilEachSignIsAnsweredRight) {
    quindle::ReviewRound round({"m", "n", "t", "e"});
    std::string asked;
    // m wrong, back after two others; n right; t wrong; m right; e right; t wrong again, and the
    // only one left, so at once; then right.
    for (bool right : {false, true, false, true, true, false, true}) {
        ASSERT_FALSE(round.done());
        asked += round.current();
        round.answer(right);
    }
    EXPECT_EQ(asked, "mntmett");
    EXPECT_TRUE(round.done());
    EXPECT_EQ(round.total(), 4u);
    EXPECT_EQ(round.left(), 0u);
}

TEST(ReviewRound, MixUpsCountBothWays) {
    const ProgressSummary s = summaryOf({{"m", "n", 3}, {"n", "m", 2}, {"n", "m", 1}, {"m", "m", 0}});
    EXPECT_EQ(quindle::timesMixedUp(s, "m", "n"), 3);
    EXPECT_EQ(quindle::timesMixedUp(s, "n", "m"), 3);
    EXPECT_EQ(quindle::timesMixedUp(s, "m", "t"), 0);
}

TEST(ReviewRound, TheMostMixedUpPairsBothWaysRoundTheMostRecentFirstAmongEquals) {
    const ProgressSummary s = summaryOf({{"m", "n", 50},
                                         {"n", "m", 40},
                                         {"n", "m", 30},  // N for M more often: N leads
                                         {"a", "s", 20},
                                         {"e", "o", 25},
                                         {"e", "o", 24},
                                         {"t", "a", 10},
                                         {"b", "4", 5},
                                         {"g", "q", 60},
                                         {"m", "m", 1}});
    std::vector<std::string> got;
    for (const quindle::MixUp& p : quindle::mostMixedUp(s, 4)) got.push_back(p.a + p.b + std::to_string(p.times));
    EXPECT_EQ(got, (std::vector<std::string>{"nm3", "eo2", "b41", "ta1"}));
    EXPECT_TRUE(quindle::mostMixedUp(ProgressSummary{}, 5).empty());
}

}  // namespace
