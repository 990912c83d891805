// What real play can score, so that the board refuses what no game gives:
// the levels of the app's level table (built in from assets/levels.json),
// the most points one level can give, and how fast play can raise a total.
// A game counts its right answers at 100 points each during the 21 seconds
// in which answers count (the clock's 20 and the second before the bomb);
// `answersPerSecond` is the fastest a child answers, a right answer tapped
// again while its mark shows counting once more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quindle::server {

inline constexpr int64_t kPointsPerAnswer = 100;
inline constexpr int kAnswerSeconds = 21;

class ScoreRules {
 public:
  // Throws std::runtime_error when the table is not a list of levels.
  ScoreRules(std::string_view levelTable, double answersPerSecond);
  // The table the app is built with.
  static ScoreRules builtIn(double answersPerSecond);

  int levels() const { return levels_; }
  int64_t levelMax() const { return levelMax_; }
  int64_t maxTotal() const { return levelMax_ * levels_; }

  // Why no play can send this total and level; nothing when some can.
  std::optional<std::string> refuse(int64_t total, int64_t level) const;
  // Why no play can have raised a total from `before`, accepted at
  // `beforeAt`, to `total` by `now` (Unix seconds); nothing when it can.
  // A game takes longer than its 21 s of answers (the countdown, the
  // explosion, the screens between), which leaves room for requests that
  // arrive late.
  std::optional<std::string> refuseGain(int64_t before, int64_t beforeAt, int64_t total, int64_t now) const;

 private:
  int levels_ = 0;
  int64_t levelMax_ = 0;
  double pointsPerSecond_ = 0;
};

}  // namespace quindle::server
