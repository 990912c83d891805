// The mastery model on answer histories: each row a sign's answers at given times, and the box,
// due time and streak the model gives after them.
#include <gtest/gtest.h>

#include <vector>

#include "model/Mastery.h"

namespace {

using quindle::SignMemory;

constexpr int64_t kT0 = 1'700'000'000'000;  // any time will do; the model counts from the answers
constexpr int64_t kMin = 60'000, kDay = 24 * 60 * kMin;

struct Step {
    int64_t at;  // after kT0
    bool right;
};

TEST(Mastery, BoxesAndDueTimesFollowTheAnswers) {
    struct Case {
        const char* what;
        std::vector<Step> answers;
        int box;
        int64_t due;  // after kT0
        int streak;
    } cases[] = {
        {"a new sign waits in box 0 and is due at once", {}, 0, -kT0, 0},
        {"a first right answer: learning, back in 10 minutes", {{0, true}}, 2, 10 * kMin, 1},
        {"a first wrong answer: weak, due at once", {{0, false}}, 1, 0, 0},
        {"right again before it is due changes no box", {{0, true}, {kMin, true}, {9 * kMin, true}}, 2, 10 * kMin, 3},
        {"a right streak, each answer when due, climbs a box each time",
         {{0, true}, {10 * kMin, true}, {10 * kMin + kDay, true}, {10 * kMin + 5 * kDay, true}},
         5,
         10 * kMin + 26 * kDay,
         4},
        {"the top box stays the top box, due three weeks on",
         {{0, true},
          {10 * kMin, true},
          {10 * kMin + kDay, true},
          {10 * kMin + 5 * kDay, true},
          {10 * kMin + 30 * kDay, true}},
         5,
         10 * kMin + 51 * kDay,
         5},
        {"a wrong answer after a streak sends it back to box 1, due at once",
         {{0, true}, {10 * kMin, true}, {10 * kMin + kDay, true}, {10 * kMin + 2 * kDay, false}},
         1,
         10 * kMin + 2 * kDay,
         0},
        {"right after a mistake: learning again", {{0, true}, {kMin, false}, {2 * kMin, true}}, 2, 12 * kMin, 1},
        {"a long pause keeps the box; the sign is simply overdue",
         {{0, true}, {10 * kMin, true}, {10 * kMin + kDay, true}},
         4,
         10 * kMin + 5 * kDay,
         3},
        {"after a long pause a right answer moves it on",
         {{0, true}, {10 * kMin, true}, {10 * kMin + kDay, true}, {200 * kDay, true}},
         5,
         221 * kDay,
         4},
        {"after a long pause a wrong answer starts it over",
         {{0, true}, {10 * kMin, true}, {10 * kMin + kDay, true}, {200 * kDay, false}},
         1,
         200 * kDay,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignMemory m;
        int rights = 0, wrongs = 0;
        for (const Step& s : c.answers) {
            quindle::learn(m, s.right, kT0 + s.at);
            (s.right ? rights : wrongs) += 1;
        }
        EXPECT_EQ(m.box, c.box);
        EXPECT_EQ(m.dueAt - kT0, c.due);
        EXPECT_EQ(m.streak, c.streak);
        EXPECT_EQ(m.right, rights);
        EXPECT_EQ(m.wrong, wrongs);
        EXPECT_EQ(quindle::seen(m), !c.answers.empty());
    }
}

TEST(Mastery, DueIsFromTheDueTimeOn) {
    SignMemory m;
    quindle::learn(m, true, kT0);
    EXPECT_FALSE(quindle::isDue(m, kT0 + 10 * kMin - 1));
    EXPECT_TRUE(quindle::isDue(m, kT0 + 10 * kMin));
    // The long pause: a sign of box 4 untouched for three months is due, and still in box 4.
    quindle::learn(m, true, kT0 + 10 * kMin);
    quindle::learn(m, true, kT0 + 10 * kMin + kDay);
    EXPECT_TRUE(quindle::isDue(m, kT0 + 90 * kDay));
    EXPECT_EQ(m.box, 4);
}

}  // namespace
