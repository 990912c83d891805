// The six requests. Each write is validated whole before anything is stored,
// so a refused request changes nothing.
#include "server/Api.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "engine/core/Base64.h"
#include "engine/core/Utf8.h"
#include "server/Clock.h"
#include "server/Log.h"
#include "server/LogThrottle.h"
#include "server/PlayerId.h"

namespace quindle::server {
namespace {

constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxIdLength = 64;
constexpr size_t kMinKeyLength = 16;
constexpr int64_t kMaxScore = 1'000'000'000;
constexpr int64_t kMaxLevel = 100'000;
constexpr int64_t kMaxAge = 130;

template <typename T>
struct Field {
  T value{};
  std::string error;  // empty when value holds
  explicit operator bool() const { return error.empty(); }
};

const std::string* find(const ParsedQuery& q, std::string_view key) {
  auto it = q.values.find(key);
  return it == q.values.end() ? nullptr : &it->second;
}

Field<std::string> nameField(const ParsedQuery& q) {
  const std::string* raw = find(q, "playername");
  if (!raw) return {{}, "playername missing"};
  auto name = eng::base64Decode(*raw);
  if (!name) return {{}, "playername is not Base64"};
  if (name->size() > kMaxNameBytes) return {{}, "playername longer than 64 bytes"};
  if (!eng::isValidUtf8(*name)) return {{}, "playername is not UTF-8"};
  if (hasControlCharacters(*name)) return {{}, "playername holds control characters"};
  return {std::move(*name), {}};
}

// An empty code means no country. A well-formed code that the country list
// does not know (a locale may report one, "XK" for instance) also means no
// country: the player still registers, just without a flag.
Field<std::optional<std::string>> countryField(const ParsedQuery& q, const Countries& countries) {
  const std::string* raw = find(q, "country");
  if (!raw) return {{}, "country missing"};
  auto code = eng::base64Decode(*raw);
  if (!code) return {{}, "country is not Base64"};
  if (code->empty()) return {std::nullopt, {}};
  if (code->size() != 2) return {{}, "country is not a two-letter code"};
  for (char& c : *code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return {{}, "country is not a two-letter code"};
  }
  if (!countries.name(*code)) return {std::nullopt, {}};
  return {std::move(*code), {}};
}

Field<int64_t> numberField(const ParsedQuery& q, std::string_view key, int64_t lo, int64_t hi) {
  const std::string* raw = find(q, key);
  if (!raw) return {0, std::string(key) + " missing"};
  auto n = parseBoundedInt(*raw, lo, hi);
  if (!n)
    return {0, std::string(key) + " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)};
  return {*n, {}};
}

Field<std::string> idField(const ParsedQuery& q, std::string_view key) {
  const std::string* raw = find(q, key);
  if (!raw) return {{}, std::string(key) + " missing"};
  if (!isToken(*raw, kMaxIdLength)) return {{}, std::string(key) + " is not an id"};
  return {*raw, {}};
}

const char* queryErrorText(QueryError e) {
  switch (e) {
    case QueryError::BadEscape: return "broken percent-escape";
    case QueryError::DuplicateKey: return "a key given twice";
    case QueryError::TooLong: return "query too long";
    case QueryError::TooManyParts: return "more query parts than any request has";
    case QueryError::None: break;
  }
  return "bad query";
}

Response ok(std::string body) {
  Response r;
  r.body = std::move(body);
  return r;
}

}  // namespace

Api::Api(RankingService& ranking, const Countries& countries, Limits limits, std::string basePath, bool verbose,
         bool logAddresses, const ScoreRules* rules)
    : ranking_(ranking),
      countries_(countries),
      limits_(limits),
      base_(std::move(basePath)),
      verbose_(verbose),
      logAddresses_(logAddresses),
      rules_(rules) {}

Response Api::refuseScore(const std::string& reason) {
  ++refusedScores_;
  // A cheater may send many: one line a second for each reason.
  logFailure("score refused: %s", reason.c_str());
  return refusal(422, reason);
}

Response Api::refuse(int status, std::string reason) {
  if (verbose_) logLine("refused %d: %s", status, reason.c_str());
  return refusal(status, std::move(reason));
}

void Api::handle(const Request& request, Reply reply) {
  if (request.method != "GET" && request.method != "HEAD") {
    Response r = refuse(405, "only GET is served");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return reply(std::move(r));
  }
  if (request.hasBody) return reply(refuse(413, "requests carry no body"));

  std::string_view uri = request.rawUri;
  size_t qmark = uri.find('?');
  auto path = percentDecode(uri.substr(0, qmark));
  if (!path) return reply(refuse(400, "broken percent-escape in path"));
  std::string_view p = *path;
  if (p == "/health") return health(reply);

  ParsedQuery query = parseQuery(qmark == std::string_view::npos ? std::string_view{} : uri.substr(qmark + 1));
  if (p.substr(0, base_.size()) != base_ || p.substr(base_.size(), 8) != "quindle/")
    return reply(refuse(404, "no such path"));
  std::string_view name = p.substr(base_.size() + 8);

  bool known =
      name == "player_insert.php" || name == "player_rank.php" || name == "noofplayer.php" || name == "ranking_all.php";
  if (!known) return reply(refuse(404, "no such path"));
  // A HEAD would write and then drop the answer: a registration whose id
  // nobody ever sees.
  if (name == "player_insert.php" && request.method == "HEAD") {
    Response r = refuse(405, "writes need GET");
    r.headers.emplace_back("Allow", "GET");
    return reply(std::move(r));
  }
  if (query.error != QueryError::None) return reply(refuse(400, queryErrorText(query.error)));

  // A shared ranking's reads and limits ask Redis, which may fail; nothing
  // below hands `reply` on before its last call that can throw.
  try {
    if (name == "player_insert.php") return playerInsert(query, request, reply);
    if (name == "player_rank.php") return playerRank(query, reply);
    if (name == "noofplayer.php") return playerCount(reply);
  } catch (const StoreError& e) {
    logFailure("storage failed: %s", e.what());
    return reply(refuse(500, "storage failed"));
  }
  ranking_.readList([this, reply = std::move(reply)](std::shared_ptr<const std::string> list) {
    if (!list) return reply(refuse(500, "storage failed"));
    Response r;
    r.contentType = "application/json";
    r.sharedBody = std::move(list);
    reply(std::move(r));
  });
}

namespace {

// The first of two answers goes out, the other is dropped.
struct FirstAnswer {
  std::mutex mu;
  Reply reply;
  void send(Response r) {
    Reply taken;
    {
      std::lock_guard lock(mu);
      taken.swap(reply);
    }
    if (taken) taken(std::move(r));
  }
};

// How long /health waits for its probe write before it answers failing: a
// store that hangs must not hang the health check with it.
constexpr std::chrono::milliseconds kHealthWait{1000};

}  // namespace

void Api::health(Reply& reply) {
  auto answer = std::make_shared<FirstAnswer>();
  answer->reply = std::move(reply);
  Response failing = refusal(503, "the database took no write within a second");
  failing.contentType = "application/json";
  failing.body = R"({"status":"failing"})";
  alarm_.after(kHealthWait, [answer, failing] { answer->send(failing); });
  ranking_.checkHealth([this, answer](const WriteResult& result) {
    Response r;
    r.contentType = "application/json";
    std::optional<size_t> players;
    try {
      if (result.outcome == WriteResult::Outcome::Done) players = ranking_.playerCount();
    } catch (const StoreError&) {
      // answered as failing below
    }
    if (players) {
      r.body = R"({"status":"ok","players":)" + std::to_string(*players) + R"(,"refused_scores":)" +
               std::to_string(refusedScores_.load()) + "}";
    } else {
      r = refuse(503, "the database takes no writes");
      r.contentType = "application/json";
      r.body = R"({"status":"failing"})";
    }
    answer->send(std::move(r));
  });
}

bool Api::overLimit(const Request& r, const std::string& id, Reply& reply) {
  // The player's own allowance first: one player over the limit then costs
  // the others behind the same address nothing.
  bool allowed = limits_.writesPerId.allow(id) && limits_.writesPerAddress.allow(r.client);
  if (allowed) return false;
  Response res = refuse(429, "too many writes from this address or for this player");
  res.headers.emplace_back("Retry-After", "60");
  reply(std::move(res));
  return true;
}

void Api::playerInsert(const ParsedQuery& q, const Request& r, Reply& reply) {
  const std::string* flag = find(q, "flag");
  if (!flag) return reply(refuse(400, "flag missing"));
  if (*flag == "1") return registerPlayer(q, r, reply);
  if (*flag == "2") return updateProfile(q, r, reply);
  if (*flag == "3") return updateScore(q, r, reply);
  reply(refuse(400, "flag is not 1, 2 or 3"));
}

namespace {

// The answer to an acknowledged write, or its refusal.
Response writeAnswer(const WriteResult& result, std::string body) {
  switch (result.outcome) {
    case WriteResult::Outcome::Done: return ok(std::move(body));
    case WriteResult::Outcome::UnknownId: return refusal(404, "no player has this id");
    case WriteResult::Outcome::Refused: return refusal(422, result.reason);
    case WriteResult::Outcome::Failed: break;
  }
  return refusal(500, "storage failed");
}

}  // namespace

void Api::registerPlayer(const ParsedQuery& q, const Request& r, Reply& reply) {
  auto name = nameField(q);
  if (!name) return reply(refuse(400, name.error));
  auto country = countryField(q, countries_);
  if (!country) return reply(refuse(400, country.error));
  auto photo = numberField(q, "withphoto", 0, 1);
  if (!photo) return reply(refuse(400, photo.error));
  // The app's registration key, long enough that no other app hits on it; apps before it send none.
  std::optional<std::string> key;
  if (const std::string* raw = find(q, "key")) {
    if (raw->size() < kMinKeyLength || !isToken(*raw, kMaxIdLength))
      return reply(refuse(400, "key is not 16 to 64 letters and digits"));
    key = *raw;
  }

  if (!limits_.registrations.allow(r.client)) {
    Response res = refuse(429, "too many registrations from this address");
    res.headers.emplace_back("Retry-After", "60");
    return reply(std::move(res));
  }
  std::string from = logAddresses_ ? " from " + r.client : "";
  ranking_.write(Registration{std::move(name.value), std::move(country.value), std::move(key)},
                 [reply = std::move(reply), from = std::move(from)](const WriteResult& result) {
                   if (result.outcome == WriteResult::Outcome::Done && result.repeated)
                     logLine("registration of %s repeated%s", shortId(result.id).c_str(), from.c_str());
                   else if (result.outcome == WriteResult::Outcome::Done)
                     logLine("registered %s%s", shortId(result.id).c_str(), from.c_str());
                   reply(writeAnswer(result, result.id));
                 });
}

void Api::updateProfile(const ParsedQuery& q, const Request& r, Reply& reply) {
  auto name = nameField(q);
  if (!name) return reply(refuse(400, name.error));
  auto country = countryField(q, countries_);
  if (!country) return reply(refuse(400, country.error));
  const std::string* gender = find(q, "gender");
  if (!gender) return reply(refuse(400, "gender missing"));
  if (*gender != "M" && *gender != "F") return reply(refuse(400, "gender is not M or F"));
  auto id = idField(q, "id");
  if (!id) return reply(refuse(400, id.error));
  // A fresh install has no age until one is typed: an empty age saves the rest of the profile.
  std::optional<int> ageValue;
  const std::string* ageText = find(q, "age");
  if (!ageText) return reply(refuse(400, "age missing"));
  if (!ageText->empty()) {
    auto age = numberField(q, "age", 0, kMaxAge);
    if (!age) return reply(refuse(400, age.error));
    ageValue = static_cast<int>(age.value);
  }
  if (!ranking_.knows(id.value)) return reply(refuse(404, "no player has this id"));
  if (overLimit(r, id.value, reply)) return;

  Profile profile{std::move(name.value), std::move(country.value), *gender, ageValue};
  std::string who = shortId(id.value);
  ranking_.write(ProfileChange{std::move(id.value), std::move(profile)},
                 [reply = std::move(reply), who = std::move(who)](const WriteResult& result) {
                   if (result.outcome == WriteResult::Outcome::Done) logLine("profile of %s saved", who.c_str());
                   reply(writeAnswer(result, ""));
                 });
}

void Api::updateScore(const ParsedQuery& q, const Request& r, Reply& reply) {
  auto score = numberField(q, "total_score", 0, kMaxScore);
  if (!score) return reply(refuse(400, score.error));
  auto level = numberField(q, "level_reached", 1, kMaxLevel);
  if (!level) return reply(refuse(400, level.error));
  auto id = idField(q, "id");
  if (!id) return reply(refuse(400, id.error));
  if (!ranking_.knows(id.value)) return reply(refuse(404, "no player has this id"));
  if (rules_) {
    if (auto why = rules_->refuse(score.value, level.value)) return reply(refuseScore(*why));
  }
  if (overLimit(r, id.value, reply)) return;

  std::string who = shortId(id.value);
  int64_t total = score.value, reached = level.value;
  ranking_.write(ScoreChange{std::move(id.value), total, static_cast<int>(reached)},
                 [this, reply = std::move(reply), who = std::move(who), total, reached](const WriteResult& result) {
                   if (result.outcome == WriteResult::Outcome::Done)
                     logLine("score of %s: %lld (level %lld)", who.c_str(), static_cast<long long>(total),
                             static_cast<long long>(reached));
                   if (result.outcome == WriteResult::Outcome::Refused) return reply(refuseScore(result.reason));
                   reply(writeAnswer(result, ""));
                 });
}

namespace {

Response readFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StoreError& e) {
    logFailure("storage failed: %s", e.what());
  } catch (const std::exception& e) {
    logFailure("request failed: %s", e.what());
  }
  return refusal(500, "storage failed");
}

}  // namespace

void Api::playerRank(const ParsedQuery& q, Reply& reply) {
  auto id = idField(q, "playerid");
  if (!id) return reply(refuse(400, id.error));
  ranking_.readRank(id.value, [this, reply = std::move(reply)](const ReadResult& r) {
    if (r.error) return reply(readFailure(r.error));
    if (!r.value) return reply(refuse(404, "no player has this id"));
    reply(ok(std::to_string(*r.value)));
  });
}

void Api::playerCount(Reply& reply) {
  ranking_.readPlayerCount([reply = std::move(reply)](const ReadResult& r) {
    if (r.error) return reply(readFailure(r.error));
    reply(ok(std::to_string(r.value.value_or(0))));
  });
}

}  // namespace quindle::server
