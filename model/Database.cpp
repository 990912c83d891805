/*
 * Wraps one SQLite connection: opening it, running SQL with bound values, and keeping prepared
 * statements and transactions in order. One-off SQL goes through query(), which exec() and
 * hasTable() build on, while a Statement keeps its compiled form for many runs; both bind through
 * bindAll(). Failures after opening go through fail(), which sends SQLite's latest message to the
 * sink or the console, and the caller sees just false or nothing. Transaction uses exec() for its
 * BEGIN, COMMIT and ROLLBACK, so it covers whatever runs on the same connection during its life.
 */
#include "model/Database.h"

#include <sqlite3.h>

#include "engine/core/Console.h"

namespace quindle {

void Database::initialize() { sqlite3_initialize(); }

std::unique_ptr<Database> Database::open(const std::string& path, std::string& error, OpenError* kind) {
    auto classify = [&](int rc) {
        if (!kind) return;
        // Extended result codes carry the primary code in their low byte. SQLITE_CANTOPEN_ISDIR,
        // for one, is 526, and 526 & 0xff is 14, SQLITE_CANTOPEN, so it still counts as Missing.
        rc &= 0xff;
        *kind = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? OpenError::NotADatabase
                : rc == SQLITE_CANTOPEN                     ? OpenError::Missing
                                                            : OpenError::Other;
    };
    if (kind) *kind = OpenError::None;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here instead of a new empty database.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and the message belongs
        // to it, so it is copied before the close. With no connection at all the text has to come
        // from the code.
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        classify(rc);
        sqlite3_close(db);
        return nullptr;
    }
    // Set before the first read, so that another connection's lock is waited out for up to a
    // second instead of failing at once.
    sqlite3_busy_timeout(db, 1000);
    // Opening is lazy: make sure this really is a database before handing it out.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        classify(rc);
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Database>(new Database(db, path));
}

Database::~Database() { sqlite3_close(db_); }

namespace {

// SQLite numbers parameters from 1, so params[0] goes to the first placeholder. A value too many
// fails the bind; a placeholder left without a value stays NULL.
bool bindAll(sqlite3_stmt* st, const std::vector<Database::Value>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        int idx = int(i + 1), rc;
        const auto& v = params[i];
        if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(st, idx);
        else if (auto* n = std::get_if<long long>(&v))
            rc = sqlite3_bind_int64(st, idx, *n);
        else if (auto* d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(st, idx, *d);
        else {
            const auto& s = std::get<std::string>(v);
            // The length is passed, so a zero byte inside the text doesn't end it.
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string may go
            // before the statement runs.
            rc = sqlite3_bind_text(st, idx, s.data(), int(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

}  // namespace

void Database::fail() {
    const std::string line = "database: " + std::string(sqlite3_errmsg(db_));
    if (sink_) sink_(line);
    else
        eng::consoleLine(line);
}

// Compiles and runs just the first statement in the text; anything after its semicolon is ignored.
// Two result columns of the same name end up as one, the later value winning, so joins need
// aliases.
std::optional<std::vector<nlohmann::json>> Database::query(const std::string& sql, const std::vector<Value>& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK || !bindAll(st, params)) {
        fail();
        sqlite3_finalize(st);
        return std::nullopt;
    }
    std::vector<nlohmann::json> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        nlohmann::json row = nlohmann::json::object();
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const char* name = sqlite3_column_name(st, c);
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row[name] = nullptr; break;
                case SQLITE_INTEGER: row[name] = sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: row[name] = sqlite3_column_double(st, c); break;
                default: {
                    // Text and blobs both come here. The pointer is fetched before the byte count,
                    // since fetching it may convert the value and change its length.
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    row[name] = std::string(t ? t : "", size_t(sqlite3_column_bytes(st, c)));
                }
            }
        }
        rows.push_back(std::move(row));
    }
    // An error part way through drops the rows already read, so a caller never takes a partial
    // result for a whole one.
    if (rc != SQLITE_DONE) {
        fail();
        sqlite3_finalize(st);
        return std::nullopt;
    }
    sqlite3_finalize(st);
    return rows;
}

bool Database::exec(const std::string& sql, const std::vector<Value>& params) { return query(sql, params).has_value(); }

// A failed query also gives false, so false does not prove that the table is absent.
bool Database::hasTable(const std::string& name) {
    auto rows = query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {name});
    return rows && !rows->empty();
}

long long Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

std::unique_ptr<Database::Statement> Database::prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        fail();
        sqlite3_finalize(st);
        return nullptr;
    }
    return std::unique_ptr<Statement>(new Statement(*this, st));
}

Database::Statement::~Statement() { sqlite3_finalize(st_); }

bool Database::Statement::run(const std::vector<Value>& params) {
    // Starting from a reset statement with cleared bindings keeps a value of the last run from
    // slipping into this one.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    bool ok = bindAll(st_, params);
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {}
        ok = rc == SQLITE_DONE;
    }
    if (!ok) db_.fail();
    sqlite3_reset(st_);
    return ok;
}

// IMMEDIATE takes the write lock now, so a busy database shows up in began() before any row is
// written. Callers must check it: without a transaction, each later write would commit on its own.
Transaction::Transaction(Database& db) : db_(db) { began_ = db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (began_ && !done_) db_.exec("ROLLBACK");
}

// A failed COMMIT leaves done_ false, so the destructor still rolls back. A second call after a
// success returns false and does nothing.
bool Transaction::commit() {
    if (!began_ || done_) return false;
    done_ = db_.exec("COMMIT");
    return done_;
}

}  // namespace quindle
