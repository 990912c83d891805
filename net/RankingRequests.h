// The ranking server's six requests: every URL is formed here from the base address, and every
// value is percent-encoded outside RFC 3986's unreserved set (Base64's "+", "/" and "=" included),
// so a server that decodes its query gets exactly the value.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/http/Http.h"
#include "model/RankingList.h"

namespace quindle::net {

std::string encodeValue(const std::string& value);

// `key`: the app's registration key (after the other values), left out when empty.
std::string registerUrl(const std::string& base, const std::string& name, const std::string& country,
                        const std::string& key = "");
std::string profileUrl(const std::string& base, const std::string& name, const std::string& country,
                       const std::string& gender, const std::string& id, const std::string& age);
std::string totalScoreUrl(const std::string& base, long long totalScore, long long levelReached, const std::string& id);
std::string rankUrl(const std::string& base, const std::string& id);
std::string playersUrl(const std::string& base);
std::string rankingAllUrl(const std::string& base);

// The ranking list's answer read into rows; nothing for a body that is no JSON array or is nested
// deeper than rows of flat values can be (a hostile body: copying or writing out such a value
// recurses once per level).
std::optional<RankingRows> parseRankingList(const std::string& body);

// A player id as the server gives it: 1 to 64 letters A-Z, a-z and digits, nothing else.
bool isPlainToken(const std::string& s);

// The client every request goes through (the engine's; start-up sets it).
void setClient(eng::Http* http);
// Sends a GET through that client; `done` runs on the main thread. Without a client, `done`
// hears of a network failure at once.
eng::RequestId send(const std::string& url, eng::HttpCallback done);
// For a request that got no answer: "Network error!", then a line naming the URL and the reason.
void reportNoAnswer(const std::string& url, const eng::HttpResult& result);

}  // namespace quindle::net
