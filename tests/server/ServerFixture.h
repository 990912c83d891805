// A quindle-server running in-process on a free loopback port, over a fresh
// database in a temporary folder (or a fresh PostgreSQL and Redis of its
// own); a libcurl client that talks to it the way the app does (every byte
// outside RFC 3986's unreserved set escaped), and a raw socket for the bytes
// no well-behaved client sends.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/QuindleServer.h"
#include "tests/server/DevServices.h"

namespace quindle::server::testing {

struct HttpResult {
    long status = 0;
    std::string body;
    std::string error;  // the X-Quindle-Error header
};

// Escapes like the app: every byte but A-Z a-z 0-9 - . _ ~.
std::string escape(std::string_view value);
// B64 of the text, escaped: a value ready for the query.
std::string b64(std::string_view text);
// "p7" from ("p", 7). (Also sidesteps a false -Wrestrict of GCC 12 on
// "literal" + std::string.)
std::string numbered(std::string_view prefix, int n);

class HttpClient {
public:
    explicit HttpClient(std::string sourceAddress = "");
    ~HttpClient();
    HttpResult get(uint16_t port, const std::string& pathAndQuery, const char* method = "GET");

private:
    CURL* curl_;
    std::string source_;
};

// One answer as it came over the wire; header names in lower case.
struct RawAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};

// A TCP connection from a loopback address of its own choosing, sending any
// bytes and reading the answers.
class RawConnection {
public:
    RawConnection(uint16_t port, const std::string& source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes);
    // The next answer, waiting up to `seconds` of real time; nothing when
    // none came whole. `toHead`: the answer to a HEAD, whose Content-Length
    // tells what a GET would get and which has no body.
    std::optional<RawAnswer> read(double seconds = 5, bool toHead = false);
    // True once the server has closed the connection (within `seconds`).
    bool closedByServer(double seconds = 5);

private:
    bool fill(double seconds);  // reads more; false on timeout or end
    int fd_ = -1;
    std::string in_;
    bool ended_ = false;
};

// "GET target HTTP/1.1" with a Host and `extra` header lines.
std::string rawGet(const std::string& target, const std::string& extra = "");

class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Where the server keeps its players and ranks: SQLite and memory, or
// PostgreSQL and Redis as servers that share them do.
enum class Backend { Embedded, Shared };
std::string backendName(const ::testing::TestParamInfo<Backend>& info);
inline void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Shared ? "shared" : "embedded"); }
inline auto everyBackend() { return ::testing::Values(Backend::Embedded, Backend::Shared); }

// On the embedded backend; BackendTest below runs a suite on each.
class ServerTest : public ::testing::Test {
protected:
    virtual Backend backend() const { return Backend::Embedded; }
    void SetUp() override;
    void TearDown() override;

    // Stops the server and starts it again on the same database, with the
    // settings as they are now (tests may change settings_ first).
    void restart();

    HttpResult get(const std::string& pathAndQuery) { return client_.get(server_->port(), pathAndQuery); }
    std::string registerPlayer(const std::string& name, const std::string& country = "US");
    void setScore(const std::string& id, int64_t score);
    void setProfile(const std::string& id, const std::string& name, const std::string& country,
                    const std::string& gender, int age);
    std::string rank(const std::string& id);
    nlohmann::json list();
    long playerCount();

    TempDir dir_;
    std::unique_ptr<DevServices> services_;  // for Backend::Shared
    Settings settings_;
    std::atomic<double> now_{1000.0};  // the server's clock: rate limits, request deadlines
    // The server's Unix seconds. By default each batch of writes comes an hour after the last,
    // so that only the score rules' limits on totals and levels apply; tests of the rule on how
    // fast a total grows set a clock of their own.
    std::atomic<int64_t> unixNow_{1'800'000'000};
    std::unique_ptr<QuindleServer> server_;
    HttpClient client_;
};

// The tests of the requests run on every backend and must see the same
// answers: INSTANTIATE_TEST_SUITE_P(Backends, Suite, everyBackend(), backendName).
class BackendTest : public ServerTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

}  // namespace quindle::server::testing
