// The Redis connection pool.
#include "server/RedisPool.h"

#include <sys/time.h>

#include <algorithm>
#include <map>

namespace quindle::server {

// Connections live in slots that move between the pool and a Lease: lease() takes one, opens it if
// it has no usable context, and the Lease's destructor gives it back. A failed exchange closes the
// slot but leaves it in circulation, so the next lease() reconnects it. A slot belongs to one
// borrower at a time, so its fields need no lock.
struct RedisPool::Slot {
  redisContext* ctx = nullptr;
  std::string runId;
  // Keyed by name alone: two scripts sharing a name would run under one digest.
  std::map<std::string, std::string, std::less<>> shas;  // script name -> SHA1
  bool fresh = false;
  void close() {
    if (ctx) redisFree(ctx);
    ctx = nullptr;
    shas.clear();
  }
  ~Slot() { close(); }
};

namespace {

// 1500 ms becomes 1 s and 500000 us.
timeval toTimeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

// Lengths travel with the pointers, so arguments need no terminating zero. The caller owns the
// reply, which is null when the exchange failed.
redisReply* send(redisContext* ctx, const std::vector<std::string_view>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  for (auto a : args) {
    argv.push_back(a.data());
    lens.push_back(a.size());
  }
  return static_cast<redisReply*>(redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lens.data()));
}

}  // namespace

RedisPool::RedisPool(const std::string& url, size_t size, std::chrono::milliseconds timeout)
    : name_(withoutPassword(url)), timeout_(timeout) {
  auto address = parseRedisUrl(url);
  if (!address) throw RanksError("not a redis:// URL: " + name_);
  address_ = *address;
  std::vector<std::unique_ptr<Slot>> slots;
  // Even a size of 0 gives one slot, which the next step relies on. The other slots stay
  // unconnected until lent.
  for (size_t i = 0; i < std::max<size_t>(size, 1); ++i) slots.push_back(std::make_unique<Slot>());
  connect(*slots[0]);
  slots_ = std::make_unique<Lender<Slot>>(std::move(slots));
}

RedisPool::~RedisPool() = default;

void RedisPool::connect(Slot& slot) {
  slot.close();
  slot.ctx = redisConnectWithTimeout(address_.host.c_str(), address_.port, toTimeval(timeout_));
  // The reason is already copied into `why`, since close() frees the context that holds errstr.
  auto fail = [&](const std::string& why) {
    slot.close();
    throw RanksError("cannot connect to " + name_ + ": " + why);
  };
  if (!slot.ctx) fail("out of memory");
  if (slot.ctx->err) fail(slot.ctx->errstr);
  redisSetTimeout(slot.ctx, toTimeval(timeout_));
  redisEnableKeepAlive(slot.ctx);
  auto expectOk = [&](std::vector<std::string_view> args, const char* what) {
    RedisReply r(send(slot.ctx, args));
    if (!r.operator->()) fail(slot.ctx->errstr);
    if (r.isError()) fail(std::string(what) + ": " + std::string(r.text()));
    return r;
  };
  // AUTH goes first, as a server that demands a password refuses the commands below until then.
  if (!address_.password.empty()) {
    if (address_.user.empty()) expectOk({"AUTH", address_.password}, "AUTH");
    else
      expectOk({"AUTH", address_.user, address_.password}, "AUTH");
  }
  if (address_.db != 0) {
    std::string db = std::to_string(address_.db);
    expectOk({"SELECT", db}, "SELECT");
  }
  RedisReply info = expectOk({"INFO", "server"}, "INFO");
  std::string_view text = info.text();
  size_t at = text.find("run_id:");
  // The 7 is the length of "run_id:". With no line end after it the count wraps to a huge value,
  // and substr stops at the end of the text.
  slot.runId =
      at == std::string_view::npos ? "" : std::string(text.substr(at + 7, text.find_first_of("\r\n", at) - at - 7));
  slot.fresh = true;
}

RedisPool::Lease RedisPool::lease() {
  Slot* slot = slots_->take(timeout_);
  if (!slot) throw RanksError("no free connection to " + name_ + " within the wait limit");
  if (!slot->ctx || slot->ctx->err) {
    try {
      connect(*slot);
    } catch (...) {
      // Without this the slot would never return to the pool, and each failed reconnect would
      // shrink it.
      slots_->giveBack(slot);
      throw;
    }
  }
  bool fresh = slot->fresh;
  slot->fresh = false;
  return Lease(*this, slot, fresh);
}

RedisPool::Lease::~Lease() {
  if (slot_) pool_.slots_->giveBack(slot_);
}

const std::string& RedisPool::Lease::runId() const { return slot_->runId; }

// Closing matters after a timeout too: a late reply left on the connection would be read as the
// answer to the next command.
void RedisPool::Lease::broken(const char* what) {
  std::string why = slot_->ctx && slot_->ctx->err ? slot_->ctx->errstr : "connection lost";
  slot_->close();
  throw RanksError(std::string(what) + " on " + pool_.name_ + ": " + why);
}

RedisReply RedisPool::Lease::command(const std::vector<std::string_view>& args) {
  if (!slot_->ctx) broken("command");
  RedisReply r(send(slot_->ctx, args));
  if (!r.operator->()) broken(args.empty() ? "command" : std::string(args[0]).c_str());
  return r;
}

std::vector<RedisReply> RedisPool::Lease::pipeline(const std::vector<std::vector<std::string>>& commands) {
  if (!slot_->ctx) broken("pipeline");
  for (const auto& c : commands) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : c) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    // This only fills hiredis's output buffer, which copies the arguments; the first redisGetReply
    // sends them.
    if (redisAppendCommandArgv(slot_->ctx, static_cast<int>(argv.size()), argv.data(), lens.data()) != REDIS_OK)
      broken("pipeline");
  }
  std::vector<RedisReply> replies;
  for (size_t i = 0; i < commands.size(); ++i) {
    void* r = nullptr;
    // Error replies are kept in their place. A lost connection discards the replies already read,
    // though Redis may have run those commands.
    if (redisGetReply(slot_->ctx, &r) != REDIS_OK || !r) broken("pipeline");
    replies.emplace_back(static_cast<redisReply*>(r));
  }
  return replies;
}

// The reference points into the slot's map and holds until the entry is erased or the slot closed.
const std::string& RedisPool::Lease::sha(const RedisScript& script) {
  auto sha = slot_->shas.find(script.name);
  if (sha == slot_->shas.end()) {
    RedisReply loaded = command({"SCRIPT", "LOAD", script.source});
    if (loaded.isError()) throw RanksError("script " + std::string(script.name) + ": " + std::string(loaded.text()));
    sha = slot_->shas.emplace(script.name, std::string(loaded.text())).first;
  }
  return sha->second;
}

RedisReply RedisPool::Lease::eval(const RedisScript& script, const std::vector<std::string_view>& keys,
                                  const std::vector<std::string_view>& args) {
  const std::string& digest = sha(script);
  std::string count = std::to_string(keys.size());
  std::vector<std::string_view> argv = {"EVALSHA", digest, count};
  argv.insert(argv.end(), keys.begin(), keys.end());
  argv.insert(argv.end(), args.begin(), args.end());
  RedisReply r = command(argv);
  // NOSCRIPT means nothing ran, so sending it again cannot apply the script twice. EVAL takes the
  // same layout, so only the first two arguments change.
  if (r.isError() && r.text().substr(0, 8) == "NOSCRIPT") {
    // Redis forgot its scripts (SCRIPT FLUSH) without dropping us.
    argv[0] = "EVAL";
    argv[1] = script.source;
    r = command(argv);
    // Makes the next sha() load the script again.
    slot_->shas.erase(script.name);
  }
  return r;
}

}  // namespace quindle::server
