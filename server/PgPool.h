// A fixed set of libpq connections to one PostgreSQL database, lent to one
// caller at a time. Thread-safe. A connection that broke is opened again the
// next time it is lent, so the pool outlives a restart of the database; while
// the database is away every call fails at once with StoreError.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Lender.h"
#include "server/ServiceUrl.h"
#include "server/Store.h"

namespace quindle::server {

// A statement prepared once per connection under `name`; `sql` uses $1, $2, ...
struct PgStatement {
  const char* name;
  const char* sql;
};

inline constexpr std::chrono::milliseconds kDefaultStoreTimeout{5000};

// One parameter in text form; nullopt is SQL NULL.
using PgParam = std::optional<std::string>;

class PgResult {
 public:
  explicit PgResult(PGresult* r = nullptr) : r_(r, &PQclear) {}
  int rows() const { return PQntuples(r_.get()); }
  bool isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col); }
  std::string_view text(int row, int col) const {
    return {PQgetvalue(r_.get(), row, col), static_cast<size_t>(PQgetlength(r_.get(), row, col))};
  }
  std::optional<std::string> optText(int row, int col) const;
  int64_t integer(int row, int col) const;  // throws StoreError if the value is not one
  // Rows changed by an INSERT, UPDATE or DELETE.
  int64_t affected() const;

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> r_;
};

class PgPool {
  struct Slot;

 public:
  // `url` is a libpq connection string or postgresql:// URI. Opens every
  // connection now and throws StoreError (naming the database without its
  // password) when the first cannot be opened. `timeout`: the longest a
  // statement may run (the database's statement timeout) and, with a little
  // more for the way there and back, the longest the pool waits for any
  // answer, so that a database that hangs fails the call instead.
  PgPool(std::string url, size_t size, std::chrono::milliseconds waitLimit = std::chrono::seconds(10),
         std::chrono::milliseconds timeout = kDefaultStoreTimeout);
  ~PgPool();
  PgPool(const PgPool&) = delete;
  PgPool& operator=(const PgPool&) = delete;

  // A connection, for the lifetime of the Lease. A transaction left open when
  // it ends (by an exception) is rolled back.
  class Lease {
   public:
    ~Lease();
    Lease(Lease&& other) noexcept : pool_(other.pool_), slot_(other.slot_) { other.slot_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Runs one prepared statement; throws StoreError on any failure.
    PgResult run(const PgStatement& statement, const std::vector<PgParam>& params = {});
    // Runs SQL without parameters (BEGIN, COMMIT, schema statements).
    PgResult exec(const char* sql);

   private:
    friend class PgPool;
    Lease(PgPool& pool, Slot* slot) : pool_(pool), slot_(slot) {}
    [[noreturn]] void fail(const char* what, PGresult* r);
    PgResult check(const char* what, PGresult* r);
    // The result of what was just sent (`sent` as PQsend* returned), waiting
    // no longer than the pool's answer limit.
    PGresult* await(const char* what, int sent);
    PgPool& pool_;
    Slot* slot_;
  };

  // Waits up to the wait limit for a free connection; throws StoreError when
  // none comes free or the database cannot be reached.
  Lease lease();

  size_t size() const { return slots_->size(); }
  // The database's address without any password, for messages.
  const std::string& name() const { return name_; }

 private:
  void connect(Slot& slot);
  void giveBack(Slot* slot);

  std::string url_, name_;
  std::chrono::milliseconds waitLimit_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<Lender<Slot>> slots_;
};

}  // namespace quindle::server
