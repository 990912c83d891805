#include "model/Mastery.h"

#include <algorithm>

namespace quindle {

namespace {
constexpr int64_t kMinute = 60 * 1000, kDay = 24 * 60 * kMinute;
}

int64_t boxInterval(int box) {
    static const int64_t kIntervals[kTopBox + 1] = {0, 0, 10 * kMinute, kDay, 4 * kDay, 21 * kDay};
    return kIntervals[std::clamp(box, 0, kTopBox)];
}

void learn(SignMemory& m, bool right, int64_t at) {
    const bool due = isDue(m, at);
    m.lastAt = at;
    if (!right) {
        ++m.wrong;
        m.streak = 0;
        m.box = 1;
        m.dueAt = at;
        return;
    }
    ++m.right;
    ++m.streak;
    if (!due) return;
    // A new sign is one that has never left the first box: its first right answer moves it on.
    m.box = std::min(std::max(m.box, 1) + 1, kTopBox);
    m.dueAt = at + boxInterval(m.box);
}

}  // namespace quindle
