// A review round: the signs the learner's history says are due or weak, each asked until it has
// been answered right once, with the signs the learner takes it for as the wrong choices.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "model/History.h"

namespace eng {
class Random;
}

namespace quindle {

// The signs a round asks now: every sign answered before that is due (a sign answered wrong last
// always is), the weakest first (lowest box, then the longest overdue), at most `limit`.
std::vector<std::string> signsToReview(const ProgressSummary& summary, int64_t nowMs, size_t limit = 10);

// Three different wrong choices for `sign`, in this order of preference: the signs the learner
// has mixed up with it (either way round), those of its look-alike group first, each group the
// most often first; then its other look-alikes; then other signs of its kind (letters for a
// letter) at random.
std::vector<std::string> reviewWrongChoices(const ProgressSummary& summary, const std::string& sign,
                                            eng::Random& random);

// How often the learner has mixed up the two signs, counting both ways.
int timesMixedUp(const ProgressSummary& summary, const std::string& a, const std::string& b);

// Two signs the learner mixes up: `a` the one asked more often when the other was answered.
struct MixUp {
    std::string a, b;
    int times = 0;       // both ways round
    int64_t lastAt = 0;  // the latest of them
};
// The `count` pairs mixed up most often, the most recent first among equals.
std::vector<MixUp> mostMixedUp(const ProgressSummary& summary, size_t count);

class ReviewRound {
public:
    explicit ReviewRound(std::vector<std::string> signs);

    bool done() const { return queue_.empty(); }
    const std::string& current() const { return queue_.front(); }
    // Signs still to be answered right, the current one included.
    size_t left() const { return queue_.size(); }
    size_t total() const { return total_; }

    // An answer to the current sign: right, and it leaves the round; wrong, and it comes back
    // after two other questions (at once when no other is left).
    void answer(bool right);

private:
    std::deque<std::string> queue_;
    size_t total_;
};

}  // namespace quindle
