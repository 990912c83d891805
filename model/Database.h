// The player database: a thin layer over SQLite's C API in which every value is a bound
// parameter. Errors come back as false / nothing, with a line to the error sink (the console
// unless set otherwise); nothing throws. One connection serves one thread at a time.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace quindle {

class Database {
public:
    using Value = std::variant<std::nullptr_t, long long, double, std::string>;

    // Makes SQLite ready for use (once per launch; later calls do nothing).
    static void initialize();

    enum class OpenError { None, Missing, NotADatabase, Other };
    // Opens an existing database file (never creates one). nullptr with `error` set when the file
    // is missing or is not a database; `kind` tells these apart from a locked or unreadable file.
    static std::unique_ptr<Database> open(const std::string& path, std::string& error, OpenError* kind = nullptr);
    ~Database();

    bool exec(const std::string& sql, const std::vector<Value>& params = {});
    // Every row as an object of column name to value (NULL as null); nothing on an error.
    std::optional<std::vector<nlohmann::json>> query(const std::string& sql, const std::vector<Value>& params = {});
    bool hasTable(const std::string& name);
    const std::string& path() const { return path_; }
    long long lastInsertId() const;

    // A statement prepared once and run many times; it belongs to the connection that made it
    // and must go before it.
    class Statement {
    public:
        ~Statement();
        // Binds the values, runs the statement to its end and resets it.
        bool run(const std::vector<Value>& params);

    private:
        friend class Database;
        Statement(Database& db, sqlite3_stmt* st) : db_(db), st_(st) {}
        Database& db_;
        sqlite3_stmt* st_;
    };
    // nullptr (with a line to the sink) when the SQL does not compile.
    std::unique_ptr<Statement> prepare(const std::string& sql);

    // Where error lines go. A connection used off the main thread collects them, for the main
    // thread to print: the console is the main thread's.
    void setErrorSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

private:
    Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    void fail();
    sqlite3* db_;
    std::string path_;
    std::function<void(const std::string&)> sink_;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    bool began() const { return began_; }
    bool commit();

private:
    Database& db_;
    bool began_ = false, done_ = false;
};

}  // namespace quindle
