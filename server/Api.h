// The six requests of the app, and the health check, from a raw request
// line to an answer. Knows nothing of HTTP libraries; HttpServer feeds it.
//
// Answers: 200 with the body the app reads; otherwise a refusal (Response.h):
// 400 bad input, 404 unknown path or id, 405 other methods, 413 a request
// body, 422 a score no real play can reach (ScoreRules), 429 too many
// writes, 500 storage failure, 503 stopping.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/Alarm.h"
#include "server/Countries.h"
#include "server/Query.h"
#include "server/RankingService.h"
#include "server/RateLimiter.h"
#include "server/Response.h"
#include "server/ScoreRules.h"

namespace quindle::server {

struct Request {
  std::string_view method;
  std::string_view rawUri;  // path and query exactly as received
  std::string client;       // the client's limiter key (RateLimiter.h)
  bool hasBody = false;
};

// Called exactly once per request: at once for reads and refusals, from the
// writer thread after the commit for writes.
using Reply = std::function<void(Response)>;

struct Limits {
  Limiter& registrations;     // per address
  Limiter& writesPerAddress;  // scores and profiles
  Limiter& writesPerId;
};

class Api {
 public:
  Api(RankingService& ranking, const Countries& countries, Limits limits, std::string basePath, bool verbose,
      bool logAddresses, const ScoreRules* rules = nullptr);

  // Score writes refused as beyond real play, since the start.
  int64_t refusedScores() const { return refusedScores_; }

  void handle(const Request& request, Reply reply);

 private:
  void playerInsert(const ParsedQuery& q, const Request& r, Reply& reply);
  void registerPlayer(const ParsedQuery& q, const Request& r, Reply& reply);
  void updateProfile(const ParsedQuery& q, const Request& r, Reply& reply);
  void updateScore(const ParsedQuery& q, const Request& r, Reply& reply);
  void playerRank(const ParsedQuery& q, Reply& reply);
  void playerCount(Reply& reply);
  void health(Reply& reply);
  // Refuses a write over its limits; false when it may go on.
  bool overLimit(const Request& r, const std::string& id, Reply& reply);
  Response refuse(int status, std::string reason);
  // Counts and logs a score no real play can reach: 422.
  Response refuseScore(const std::string& reason);

  RankingService& ranking_;
  const Countries& countries_;
  Limits limits_;
  std::string base_;
  bool verbose_;
  bool logAddresses_;
  const ScoreRules* rules_;
  Alarm alarm_;
  std::atomic<int64_t> refusedScores_{0};
};

}  // namespace quindle::server
