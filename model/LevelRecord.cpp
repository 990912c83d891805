/*
 * Turns the stored level list into plain records and back while keeping what it doesn't
 * understand. Reading copies the whole stored object, then moves each member it accepts into its
 * field and marks it in `held`; writing starts from what was left over and puts the held fields on
 * top. countGame updates a record after a game, and totalOfLevels sums the list.
 */
#include "model/LevelRecord.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quindle {

namespace {

constexpr long long kScoreLimit = 1LL << 60;
constexpr long long kTotalLimit = 1LL << 61;

// The order is shared by `kNames`, the bits of `held` and the `values` array in recordJson: change
// them together.
enum class Member { Highscore, Complete, Star, ScoreTotal };
constexpr const char* kNames[] = {"highscore", "complete", "star", "score_total"};

std::optional<long long> storedScore(const nlohmann::json& v) {
    // Tested first because is_number_integer is true of unsigned values too: 2^63 read as a long
    // long would turn negative and clamp to -2^60, not 2^60.
    if (v.is_number_unsigned())
        return (long long)std::min<unsigned long long>(v.get<unsigned long long>(), kScoreLimit);
    if (v.is_number_integer()) return std::clamp(v.get<long long>(), -kScoreLimit, kScoreLimit);
    if (!v.is_number_float()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // Clamped before rounding, since llround has no defined result beyond the range of long long.
    return std::llround(std::clamp(d, -double(kScoreLimit), double(kScoreLimit)));
}

// Takes member `m` out of `others` into its field when `read` accepts its value.
template <class Read>
void take(LevelRecord& r, Member m, Read read) {
    auto it = r.others.find(kNames[size_t(m)]);
    if (it == r.others.end() || !read(*it)) return;
    r.others.erase(it);
    r.held.set(size_t(m));
}

bool readScore(const nlohmann::json& v, long long& out) {
    const std::optional<long long> s = storedScore(v);
    if (s) out = *s;
    return s.has_value();
}

LevelRecord readRecord(const nlohmann::json& stored) {
    LevelRecord r;
    if (!stored.is_object()) return r;
    r.others = stored;
    take(r, Member::Highscore, [&r](const nlohmann::json& v) { return readScore(v, r.highscore); });
    take(r, Member::Complete, [&r](const nlohmann::json& v) {
        if (v.is_boolean()) r.complete = v.get<bool>();
        return v.is_boolean();
    });
    take(r, Member::Star, [&r](const nlohmann::json& v) { return readScore(v, r.star); });
    take(r, Member::ScoreTotal, [&r](const nlohmann::json& v) { return readScore(v, r.scoreTotal); });
    return r;
}

nlohmann::json recordJson(const LevelRecord& r) {
    nlohmann::json out = r.others.is_object() ? r.others : nlohmann::json::object();
    const nlohmann::json values[] = {r.highscore, r.complete, r.star, r.scoreTotal};
    for (size_t m = 0; m < r.held.size(); ++m)
        if (r.held[m]) out[kNames[m]] = values[m];
    return out;
}

}  // namespace

void LevelRecord::countGame(long long score) {
    highscore = std::max(highscore, score);
    complete = true;
    star = 0;
    scoreTotal = score;
    // Marks all four, so the next write also replaces a value that reading had refused.
    held.set();
}

LevelList readLevels(const nlohmann::json& stored) {
    LevelList levels;
    if (!stored.is_array()) return levels;
    // An entry that is no object still takes its place, since a level's number is its position.
    for (const nlohmann::json& record : stored) levels.push_back(readRecord(record));
    return levels;
}

nlohmann::json levelsJson(const LevelList& levels) {
    nlohmann::json out = nlohmann::json::array();
    for (const LevelRecord& r : levels) out.push_back(recordJson(r));
    return out;
}

LevelTotal totalOfLevels(const LevelList& levels) {
    LevelTotal t;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (!levels[i].complete) continue;
        t.total = std::clamp(t.total + levels[i].highscore, -kTotalLimit, kTotalLimit);
        // Gaps don't end the count: levels 1 and 3 complete with 50 and 70 give total 120, reached
        // 3.
        t.reached = int(i + 1);
    }
    return t;
}

}  // namespace quindle
