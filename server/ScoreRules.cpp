// The rules of real play.
#include "server/ScoreRules.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/LevelTable.h"

namespace quindle::server {

// Turns the level table and an answering pace into two ceilings and tests scores against them. Of
// the table, its length alone is used; parsing without exceptions lets broken JSON fail the same
// list test. refuse holds a total against what all levels together can give, refuseGain against
// the time since the last accepted one. A pace of 6 gives 100 * 126 = 12600 points a level.
ScoreRules::ScoreRules(std::string_view levelTable, double answersPerSecond) {
  auto table = nlohmann::json::parse(levelTable, nullptr, false);
  if (!table.is_array() || table.empty()) throw std::runtime_error("the level table is not a list of levels");
  levels_ = static_cast<int>(table.size());
  levelMax_ = kPointsPerAnswer * static_cast<int64_t>(std::ceil(kAnswerSeconds * answersPerSecond));
  pointsPerSecond_ = kPointsPerAnswer * answersPerSecond;
}

ScoreRules ScoreRules::builtIn(double answersPerSecond) { return ScoreRules(kLevelTable, answersPerSecond); }

std::optional<std::string> ScoreRules::refuse(int64_t total, int64_t level) const {
  if (level > levels_) return "level_reached beyond the last of the game's " + std::to_string(levels_) + " levels";
  if (total > maxTotal())
    return "total_score above the " + std::to_string(maxTotal()) + " that the game's levels can give";
  return std::nullopt;
}

std::optional<std::string> ScoreRules::refuseGain(int64_t before, int64_t beforeAt, int64_t total, int64_t now) const {
  if (total <= before) return std::nullopt;
  // Whole seconds on both sides: one more for the rounding of each.
  double seconds = static_cast<double>(std::max<int64_t>(0, now - beforeAt) + 1);
  // At a pace of 6 that is 600 points a second: a gain of 600 passes within the same second, 1200
  // one second later. A clock that stepped back counts as no time gone.
  if (static_cast<double>(total - before) <= pointsPerSecond_ * seconds) return std::nullopt;
  return "total_score grew faster than play allows since the last accepted score";
}

}  // namespace quindle::server
