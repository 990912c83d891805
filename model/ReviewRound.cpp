/*
 * Turns the answer history into review material and runs the round itself. signsToReview picks the
 * signs, a ReviewRound queues them, and reviewWrongChoices builds the other answers for one sign,
 * leaning on timesMixedUp. The functions only read the summary; the round keeps its own queue and
 * never looks at the history again.
 */
#include "model/ReviewRound.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include "engine/core/Random.h"
#include "model/Signs.h"

namespace quindle {

namespace {

bool isLetter(const std::string& s) { return s.size() == 1 && std::isalpha(static_cast<unsigned char>(s[0])); }

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

int timesMixedUp(const ProgressSummary& summary, const std::string& a, const std::string& b) {
    int n = 0;
    for (const auto& key : {std::make_pair(a, b), std::make_pair(b, a)}) {
        auto it = summary.confusions.find(key);
        if (it != summary.confusions.end()) n += it->second.times;
    }
    return n;
}

std::vector<MixUp> mostMixedUp(const ProgressSummary& summary, size_t count) {
    // Both ways round in one entry, keyed by the pair in name order.
    std::map<std::pair<std::string, std::string>, MixUp> pairs;
    for (const auto& [key, c] : summary.confusions) {
        const auto& [asked, answered] = key;
        MixUp& m = pairs[std::minmax(asked, answered)];
        // `back` is what the other direction has added, as each ordered pair occurs once. With a
        // taken for s 2 times and then s for a 3 times, 3 > 2 makes s the leading sign and the
        // total 5.
        const int back = m.times;
        m.times += c.times;
        m.lastAt = std::max(m.lastAt, c.lastAt);
        // The sign asked more often leads; the first seen on a tie.
        if (m.a.empty() || c.times > back) m.a = asked, m.b = answered;
    }
    std::vector<MixUp> out;
    for (auto& [key, m] : pairs) out.push_back(m);
    std::stable_sort(out.begin(), out.end(), [](const MixUp& x, const MixUp& y) {
        // The operands are swapped to sort downwards: most times first, then the latest.
        return std::tie(y.times, y.lastAt) < std::tie(x.times, x.lastAt);
    });
    if (out.size() > count) out.resize(count);
    return out;
}

std::vector<std::string> signsToReview(const ProgressSummary& summary, int64_t now, size_t limit) {
    std::vector<std::pair<std::string, SignMemory>> due;
    for (const auto& [sign, m] : summary.signs)
        if (seen(m) && isDue(m, now)) due.emplace_back(sign, m);
    std::stable_sort(due.begin(), due.end(), [](const auto& x, const auto& y) {
        return std::tie(x.second.box, x.second.dueAt) < std::tie(y.second.box, y.second.dueAt);
    });
    std::vector<std::string> out;
    for (size_t i = 0; i < due.size() && i < limit; ++i) out.push_back(due[i].first);
    return out;
}

std::vector<std::string> reviewWrongChoices(const ProgressSummary& summary, const std::string& sign,
                                            eng::Random& random) {
    const std::vector<std::string>& alike = lookAlikes(sign);
    struct Mixed {
        std::string sign;
        bool alike;
        int times;
    };
    std::vector<Mixed> mixed;
    for (const std::string& other : allSigns()) {
        if (other == sign) continue;
        if (int n = timesMixedUp(summary, sign, other)) mixed.push_back({other, contains(alike, other), n});
    }
    std::stable_sort(mixed.begin(), mixed.end(), [](const Mixed& x, const Mixed& y) {
        // false sorts before true, so look-alikes lead whatever their count: for "a", an "s" mixed
        // up once comes before a "b" mixed up five times.
        return std::make_tuple(!x.alike, -x.times) < std::make_tuple(!y.alike, -y.times);
    });
    std::vector<std::string> out;
    auto take = [&](const std::string& s) {
        if (out.size() < 3 && s != sign && !contains(out, s)) out.push_back(s);
    };
    for (const Mixed& m : mixed) take(m.sign);
    for (const std::string& s : alike) take(s);
    // Signs already taken are left out, so each draw below adds a choice. With 26 letters and 10
    // numbers, any taught sign gets its three.
    std::vector<std::string> rest;
    for (const std::string& s : allSigns())
        if (s != sign && isLetter(s) == isLetter(sign) && !contains(out, s)) rest.push_back(s);
    while (out.size() < 3 && !rest.empty()) {
        const size_t i = size_t(random.between(0, int(rest.size()) - 1));
        take(rest[i]);
        rest.erase(rest.begin() + std::ptrdiff_t(i));
    }
    return out;
}

ReviewRound::ReviewRound(std::vector<std::string> signs) : queue_(signs.begin(), signs.end()), total_(signs.size()) {}

void ReviewRound::answer(bool right) {
    if (queue_.empty()) return;
    // A copy, since pop_front destroys the string that front() refers to.
    std::string sign = queue_.front();
    queue_.pop_front();
    // The sign is already off the front, so index 2 puts two others before it: a b c d becomes b c
    // a d, and a b becomes b a.
    if (!right) queue_.insert(queue_.begin() + std::ptrdiff_t(std::min<size_t>(2, queue_.size())), sign);
}

}  // namespace quindle
