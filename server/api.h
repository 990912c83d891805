// The six requests of the app, from a raw request line to an answer. Knows
// nothing of HTTP libraries; HttpServer feeds it.
//
// Answers: 200 with the body the app reads; otherwise an empty body (the app
// shows a body unchanged and takes a body of letters as an id, so an error
// text could be mistaken for a rank or an id) and the reason in the
// X-Quindle-Error header. 400 bad input, 404 unknown path or id, 405 other
// methods, 413 a request body, 429 too many registrations, 500 storage failure.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "countries.h"
#include "query.h"
#include "ranking.h"
#include "rate_limiter.h"

namespace quindle::server {

struct Request {
  std::string_view method;
  std::string_view rawUri;  // path and query exactly as received
  const sockaddr* client = nullptr;
  bool hasBody = false;
};

struct Response {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::shared_ptr<const std::string> sharedBody;  // used instead of body when set
  std::vector<std::pair<std::string, std::string>> headers;

  std::string_view content() const { return sharedBody ? std::string_view(*sharedBody) : std::string_view(body); }
};

class Api {
 public:
  Api(Ranking& ranking, const Countries& countries, RateLimiter& registrations, std::string basePath, bool verbose);

  Response handle(const Request& request);

 private:
  Response playerInsert(const ParsedQuery& q, const Request& r);
  Response registerPlayer(const ParsedQuery& q, const Request& r);
  Response updateProfile(const ParsedQuery& q);
  Response updateScore(const ParsedQuery& q);
  Response playerRank(const ParsedQuery& q);
  Response refuse(int status, std::string reason);

  Ranking& ranking_;
  const Countries& countries_;
  RateLimiter& registrations_;
  std::string base_;
  bool verbose_;
};

}  // namespace quindle::server
