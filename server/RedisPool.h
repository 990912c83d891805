// A fixed set of hiredis connections to one Redis, lent to one caller at a
// time, and the Lua scripts run on them. Thread-safe. A connection that broke
// (Redis restarted, a timeout) is opened again the next time it is lent.
#pragma once

#include <hiredis/hiredis.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/Lender.h"
#include "server/ServiceUrl.h"
#include "server/Store.h"

namespace quindle::server {

// Redis could not be reached, or refused a command: the request fails as a
// storage failure does.
struct RanksError : StoreError {
  using StoreError::StoreError;
};

class RedisReply {
 public:
  explicit RedisReply(redisReply* r = nullptr) : r_(r, &freeReplyObject) {}
  const redisReply* operator->() const { return r_.get(); }
  const redisReply& operator*() const { return *r_; }
  bool isError() const { return r_->type == REDIS_REPLY_ERROR; }
  bool isNil() const { return r_->type == REDIS_REPLY_NIL; }
  std::string_view text() const { return {r_->str ? r_->str : "", r_->str ? r_->len : 0}; }

 private:
  std::unique_ptr<redisReply, void (*)(void*)> r_;
};

// A Lua script, loaded into Redis under its SHA1 on first use per connection.
struct RedisScript {
  const char* name;
  const char* source;
};

class RedisPool {
  struct Slot;

 public:
  // Throws RanksError for a URL that is none, or when the first connection
  // cannot be opened.
  RedisPool(const std::string& url, size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  ~RedisPool();
  RedisPool(const RedisPool&) = delete;
  RedisPool& operator=(const RedisPool&) = delete;

  class Lease {
   public:
    ~Lease();
    Lease(Lease&& other) noexcept : pool_(other.pool_), slot_(other.slot_) { other.slot_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // One command; an error reply is returned, not thrown. Throws RanksError
    // when the connection fails (it is reopened at the next lease).
    RedisReply command(const std::vector<std::string_view>& args);
    // Several commands in one round trip, their replies in order.
    std::vector<RedisReply> pipeline(const std::vector<std::vector<std::string>>& commands);
    RedisReply eval(const RedisScript& script, const std::vector<std::string_view>& keys,
                    const std::vector<std::string_view>& args);
    // The script's SHA1 for EVALSHA in a pipeline, loading it if need be.
    const std::string& sha(const RedisScript& script);
    // The server's run id (new at every start of Redis), read at connect.
    const std::string& runId() const;
    // True the first time a newly opened connection is lent.
    bool fresh() const { return fresh_; }

   private:
    friend class RedisPool;
    Lease(RedisPool& pool, Slot* slot, bool fresh) : pool_(pool), slot_(slot), fresh_(fresh) {}
    [[noreturn]] void broken(const char* what);
    RedisPool& pool_;
    Slot* slot_;
    bool fresh_;
  };

  Lease lease();
  const std::string& name() const { return name_; }

 private:
  void connect(Slot& slot);

  RedisAddress address_;
  std::string name_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<Lender<Slot>> slots_;
};

}  // namespace quindle::server
