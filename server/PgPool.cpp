// The connection pool. Connections are opened outside the pool's lock, so a
// slow or refused connect holds up only the caller that needs it.
#include "server/PgPool.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include "server/Log.h"

namespace quindle::server {

struct PgPool::Slot {
  PGconn* conn = nullptr;
  std::unordered_set<std::string> prepared;
  void close() {
    if (conn) PQfinish(conn);
    conn = nullptr;
    prepared.clear();
  }
  ~Slot() { close(); }
};

namespace {

std::string trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "unknown error" : s;
}

// NOTICEs ("relation already exists, skipping") are expected; anything
// graver is worth a line.
void onNotice(void*, const PGresult* r) {
  const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (severity && (std::strcmp(severity, "NOTICE") == 0 || std::strcmp(severity, "DEBUG") == 0 ||
                   std::strcmp(severity, "LOG") == 0 || std::strcmp(severity, "INFO") == 0))
    return;
  logLine("postgresql: %s", trimmed(PQresultErrorMessage(r)).c_str());
}

// A connection whose server hung up (a restart, an administrator's shutdown)
// has its socket readable: an idle connection is sent nothing else, since no
// one here listens for notifications. Finding that costs one poll and spares
// the request a statement sent into a dead connection.
bool looksAlive(PGconn* conn) {
  if (!conn || PQstatus(conn) != CONNECTION_OK) return false;
  pollfd p{PQsocket(conn), POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

}  // namespace

std::optional<std::string> PgResult::optText(int row, int col) const {
  if (isNull(row, col)) return std::nullopt;
  return std::string(text(row, col));
}

int64_t PgResult::integer(int row, int col) const {
  std::string_view t = text(row, col);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty())
    throw StoreError("not a whole number in column " + std::to_string(col));
  return v;
}

int64_t PgResult::affected() const {
  const char* n = PQcmdTuples(r_.get());
  return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

PgPool::PgPool(std::string url, size_t size, std::chrono::milliseconds waitLimit, std::chrono::milliseconds timeout)
    : url_(std::move(url)), name_(withoutPassword(url_)), waitLimit_(waitLimit), timeout_(timeout) {
  std::vector<std::unique_ptr<Slot>> slots;
  for (size_t i = 0; i < std::max<size_t>(size, 1); ++i) slots.push_back(std::make_unique<Slot>());
  connect(*slots[0]);  // fails now, at start, for a wrong address or password
  for (size_t i = 1; i < slots.size(); ++i) {
    try {
      connect(*slots[i]);
    } catch (const StoreError&) {
      // The database may allow fewer connections than asked for; the rest
      // are tried again when they are lent.
    }
  }
  slots_ = std::make_unique<Lender<Slot>>(std::move(slots));
}

PgPool::~PgPool() = default;

void PgPool::connect(Slot& slot) {
  slot.close();
  // Defaults first: values from the URL override them (expand_dbname).
  const std::string connectSeconds = std::to_string(std::max<long long>(2, (timeout_.count() + 999) / 1000));
  const std::string options = "-c statement_timeout=" + std::to_string(timeout_.count());
  const char* keys[] = {"connect_timeout",           "tcp_user_timeout", "keepalives_idle", "client_encoding",
                        "fallback_application_name", "options",          "dbname",          nullptr};
  const char* values[] = {connectSeconds.c_str(), "10000",         "30",         "UTF8",
                          "quindle-server",       options.c_str(), url_.c_str(), nullptr};
  slot.conn = PQconnectdbParams(keys, values, 1);
  if (!slot.conn || PQstatus(slot.conn) != CONNECTION_OK) {
    std::string why = slot.conn ? trimmed(PQerrorMessage(slot.conn)) : "out of memory";
    slot.close();
    throw StoreError("cannot connect to " + name_ + ": " + why);
  }
  PQsetNoticeReceiver(slot.conn, &onNotice, nullptr);
}

PgPool::Lease PgPool::lease() {
  Slot* slot = slots_->take(waitLimit_);
  if (!slot) throw StoreError("no free connection to " + name_ + " within the wait limit");
  if (!looksAlive(slot->conn)) {
    try {
      connect(*slot);
    } catch (...) {
      giveBack(slot);
      throw;
    }
  }
  return Lease(*this, slot);
}

void PgPool::giveBack(Slot* slot) {
  if (slot->conn) {
    PGTransactionStatusType t = PQtransactionStatus(slot->conn);
    if (t == PQTRANS_INTRANS || t == PQTRANS_INERROR) {
      PgResult r(PQexec(slot->conn, "ROLLBACK"));
      if (PQtransactionStatus(slot->conn) != PQTRANS_IDLE) slot->close();
    } else if (t != PQTRANS_IDLE) {
      slot->close();  // busy or lost: open afresh on the next lease
    }
  }
  slots_->giveBack(slot);
}

PgPool::Lease::~Lease() {
  if (slot_) pool_.giveBack(slot_);
}

void PgPool::Lease::fail(const char* what, PGresult* r) {
  std::string why = trimmed(r ? PQresultErrorMessage(r) : nullptr);
  if (why == "unknown error") why = trimmed(PQerrorMessage(slot_->conn));
  if (r) PQclear(r);
  if (PQstatus(slot_->conn) != CONNECTION_OK) slot_->close();
  throw StoreError(std::string(what) + ": " + why);
}

PgResult PgPool::Lease::check(const char* what, PGresult* r) {
  ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) fail(what, r);
  return PgResult(r);
}

PGresult* PgPool::Lease::await(const char* what, int sent) {
  PGconn* conn = slot_->conn;
  if (!sent) fail(what, nullptr);
  // The statement timeout ends a statement that runs long; this ends the
  // wait for a database that answers nothing at all (stopped, or cut off).
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + pool_.timeout_ + std::chrono::seconds(2);
  auto lost = [&]() -> PGresult* {
    slot_->close();
    throw StoreError(std::string(what) + ": no answer from the database within " +
                     std::to_string((pool_.timeout_.count() + 999) / 1000 + 2) + " s");
  };
  auto waitFor = [&](short events) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{PQsocket(conn), events, 0};
    int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    return n >= 0 || errno == EINTR;
  };
  for (int f; (f = PQflush(conn)) != 0;) {
    if (f < 0) fail(what, nullptr);
    if (!waitFor(POLLIN | POLLOUT)) return lost();
    if (!PQconsumeInput(conn)) fail(what, nullptr);
  }
  PGresult* kept = nullptr;
  for (;;) {
    while (PQisBusy(conn)) {
      if (Clock::now() >= deadline || !waitFor(POLLIN)) {
        if (kept) PQclear(kept);
        return lost();
      }
      if (!PQconsumeInput(conn)) {
        if (kept) PQclear(kept);
        fail(what, nullptr);
      }
    }
    PGresult* r = PQgetResult(conn);
    if (!r) break;
    // An error is what the caller hears of, whatever follows it.
    bool keptFailed = kept && PQresultStatus(kept) != PGRES_COMMAND_OK && PQresultStatus(kept) != PGRES_TUPLES_OK;
    if (keptFailed) {
      PQclear(r);
    } else {
      if (kept) PQclear(kept);
      kept = r;
    }
  }
  return kept;
}

PgResult PgPool::Lease::run(const PgStatement& st, const std::vector<PgParam>& params) {
  if (!slot_->conn) throw StoreError("connection lost");
  if (!slot_->prepared.count(st.name)) {
    check(st.name, await(st.name, PQsendPrepare(slot_->conn, st.name, st.sql, 0, nullptr)));
    slot_->prepared.insert(st.name);
  }
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return check(st.name, await(st.name, PQsendQueryPrepared(slot_->conn, st.name, static_cast<int>(values.size()),
                                                           values.data(), nullptr, nullptr, 0)));
}

PgResult PgPool::Lease::exec(const char* sql) {
  if (!slot_->conn) throw StoreError("connection lost");
  return check(sql, await(sql, PQsendQuery(slot_->conn, sql)));
}

}  // namespace quindle::server
