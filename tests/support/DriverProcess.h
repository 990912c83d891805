// Runs `quindle --driver` as a child process and talks to it line by line, as a user's tests
// would: one JSON command out, one JSON answer back.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qtest {

class DriverProcess {
public:
    // `args` are extra options; a fresh documents folder is made unless one is given, and the
    // ranking server is the discard port unless --server is given. `program` replaces the built
    // quindle (an installed copy, say).
    explicit DriverProcess(std::vector<std::string> args = {}, std::string documents = "", std::string program = "");
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;

    nlohmann::json cmd(const nlohmann::json& command);
    // Shorthands; each fails the test on an answer that is not ok.
    nlohmann::json ok(const nlohmann::json& command);
    void advance(double ms) { ok({{"op", "advance"}, {"ms", ms}}); }
    void tapName(const std::string& name) { ok({{"op", "tap"}, {"name", name}}); }
    void tapImage(const std::string& image) { ok({{"op", "tap"}, {"image", image}}); }
    void tapText(const std::string& text) { ok({{"op", "tap"}, {"text", text}}); }
    void settle(int ms = 3000) { ok({{"op", "settle"}, {"timeout_ms", ms}}); }
    std::string scene() { return ok({{"op", "scene"}})["scene"]; }
    nlohmann::json tree() { return ok({{"op", "tree"}})["objects"]; }
    nlohmann::json state() { return ok({{"op", "state"}}); }
    nlohmann::json events() { return ok({{"op", "events"}}); }
    // The visible objects matching every member of `pattern`.
    std::vector<nlohmann::json> findAll(const nlohmann::json& pattern);
    bool has(const nlohmann::json& pattern) { return !findAll(pattern).empty(); }

    const std::string& documents() const { return documents_; }
    int quit();  // sends quit, waits, returns the exit status

private:
    int pid_ = -1, in_ = -1, out_ = -1;
    std::string documents_, buffer_;
    bool ownDocs_ = false;
};

// A fresh empty folder under the system's temporary folder.
std::string makeTempDir(const std::string& prefix);

}  // namespace qtest
