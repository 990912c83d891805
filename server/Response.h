// One answer of the server, and the one shape of every refusal, whoever
// makes it (the requests or the HTTP layer): an empty body, since the app
// shows a body as it is and takes a body of letters as an id, and the reason
// in the X-Quindle-Error header.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quindle::server {

inline constexpr const char* kErrorHeader = "X-Quindle-Error";

struct Response {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::shared_ptr<const std::string> sharedBody;  // used instead of body when set
  std::vector<std::pair<std::string, std::string>> headers;

  std::string_view content() const { return sharedBody ? std::string_view(*sharedBody) : std::string_view(body); }
};

// `reason` is our own text, never anything taken from the request.
inline Response refusal(int status, std::string reason) {
  Response r;
  r.status = status;
  r.headers.emplace_back(kErrorHeader, std::move(reason));
  return r;
}

}  // namespace quindle::server
