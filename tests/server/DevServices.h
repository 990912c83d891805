// A PostgreSQL and a Redis of the test's own: tools/dev-services.sh starts
// them in a temporary folder on free loopback ports; the destructor stops
// them and removes the folder, and the script's watcher does the same if the
// test dies first.
#pragma once

#include <string>
#include <vector>

namespace quindle::server::testing {

class DevServices {
public:
    enum class Which { Both, Postgres, Redis };

    // Throws std::runtime_error with the script's words when they cannot start.
    explicit DevServices(Which which = Which::Both);
    ~DevServices();
    DevServices(const DevServices&) = delete;
    DevServices& operator=(const DevServices&) = delete;

    const std::string& storeUrl() const { return store_; }
    const std::string& ranksUrl() const { return ranks_; }
    const std::string& dir() const { return dir_; }

    void stop(Which which);   // a clean shutdown; the data stays
    void kill(Which which);   // SIGKILL, as a crash; Redis comes back empty
    void start(Which which);  // again, on the same port

private:
    std::string script(const std::string& command, Which which, const std::string& extra = "");

    std::string dir_, store_, ranks_;
};

}  // namespace quindle::server::testing
