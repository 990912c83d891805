// How well a learner knows each sign, by Leitner boxes. Every sign sits in a box from 0 to 5:
//   0  new       never answered                          due at once
//   1  weak      the last answer was wrong               due at once
//   2  learning  right once since then                   due 10 minutes later
//   3  getting   right again after that wait             due 1 day later
//   4  good                                              due 4 days later
//   5  mastered                                          due 21 days later, and again each time
// A right answer given when the sign is due moves it up one box (box 5 stays, due again 21 days
// on); a right answer before then keeps box and due time, since cramming one sign again and again
// in a sitting is not remembering it. A wrong answer sends the sign back to box 1, whatever its
// box was. A long pause changes no box: the sign is simply due (overdue), and review asks it.
#pragma once
#include <cstdint>

namespace quindle {

constexpr int kTopBox = 5;

struct SignMemory {
    int box = 0;
    int64_t dueAt = 0;   // ms since 1970 (UTC)
    int64_t lastAt = 0;  // the last answer, ms since 1970; 0 before the first
    int right = 0, wrong = 0;
    int streak = 0;  // right answers in a row, up to now
    bool operator==(const SignMemory&) const = default;
};

// How long a sign placed in `box` waits before it is due again, in ms.
int64_t boxInterval(int box);

// One answer to the sign at time `atMs`.
void learn(SignMemory& memory, bool right, int64_t atMs);

inline bool seen(const SignMemory& m) { return m.right + m.wrong > 0; }
inline bool isDue(const SignMemory& m, int64_t nowMs) { return nowMs >= m.dueAt; }

}  // namespace quindle
