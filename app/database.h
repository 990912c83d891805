// The player database: a thin layer over SQLite's C API in which every value is a bound
// parameter. Errors come back as false / nothing, with a console line; nothing throws.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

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

private:
    Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    sqlite3* db_;
    std::string path_;
};

}  // namespace quindle
