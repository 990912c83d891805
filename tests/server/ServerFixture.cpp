// The in-process server and its HTTP client.
#include "tests/server/ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Base64.h"

namespace quindle::server::testing {

std::string escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string b64(std::string_view text) { return escape(eng::base64Encode(text)); }

std::string numbered(std::string_view prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

namespace {

size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

size_t header(char* data, size_t size, size_t n, void* out) {
    std::string_view line(data, size * n);
    constexpr std::string_view kName = "x-quindle-error:";
    if (line.size() > kName.size()) {
        std::string lower(line.substr(0, kName.size()));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == kName) {
            std::string_view v = line.substr(kName.size());
            while (!v.empty() && (v.front() == ' ')) v.remove_prefix(1);
            while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
            static_cast<std::string*>(out)->assign(v);
        }
    }
    return size * n;
}

}  // namespace

HttpClient::HttpClient(std::string sourceAddress) : curl_(curl_easy_init()), source_(std::move(sourceAddress)) {}

HttpClient::~HttpClient() { curl_easy_cleanup(curl_); }

HttpResult HttpClient::get(uint16_t port, const std::string& pathAndQuery, const char* method) {
    HttpResult r;
    std::string url = "http://127.0.0.1:" + std::to_string(port) + pathAndQuery;
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &header);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &r.error);
    curl_easy_setopt(curl_, CURLOPT_PATH_AS_IS, 1L);
    if (!source_.empty()) curl_easy_setopt(curl_, CURLOPT_INTERFACE, source_.c_str());
    CURLcode rc = curl_easy_perform(curl_);
    if (rc != CURLE_OK) {
        ADD_FAILURE() << "GET " << pathAndQuery << ": " << curl_easy_strerror(rc);
        return r;
    }
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
    return r;
}

RawConnection::RawConnection(uint16_t port, const std::string& source) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
        fd_ = fd;
    } else if (fd >= 0) {
        close(fd);
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool RawConnection::fill(double seconds) {
    if (fd_ < 0 || ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    in_.append(buf, static_cast<size_t>(n));
    return true;
}

std::optional<RawAnswer> RawConnection::read(double seconds, bool toHead) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto left = [&] { return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count(); };
    size_t end;
    while ((end = in_.find("\r\n\r\n")) == std::string::npos)
        if (left() <= 0 || !fill(left())) return std::nullopt;
    RawAnswer a;
    std::string head = in_.substr(0, end);
    size_t lineEnd = head.find("\r\n");
    std::string status = head.substr(0, lineEnd);
    if (status.rfind("HTTP/1.1 ", 0) != 0) return std::nullopt;
    a.status = std::stoi(status.substr(9, 3));
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        size_t next = head.find("\r\n", at);
        std::string line = head.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? head.size() : next + 2;
        size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t v = line.find_first_not_of(' ', colon + 1);
        a.headers[name] = v == std::string::npos ? "" : line.substr(v);
    }
    size_t length = a.headers.count("content-length") && !toHead ? std::stoul(a.headers["content-length"]) : 0;
    size_t bodyAt = end + 4;
    while (in_.size() < bodyAt + length)
        if (left() <= 0 || !fill(left())) return std::nullopt;
    a.body = in_.substr(bodyAt, length);
    in_.erase(0, bodyAt + length);
    return a;
}

bool RawConnection::closedByServer(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ended_) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        fill(left);
    }
    return true;
}

std::string rawGet(const std::string& target, const std::string& extra) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quindle-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Shared ? "shared" : "embedded";
}

void ServerTest::SetUp() {
    settings_.port = 0;
    settings_.dbPath = dir_.path("ranking.sqlite");
    if (backend() == Backend::Shared) {
        services_ = std::make_unique<DevServices>();
        settings_.store = services_->storeUrl();
        settings_.ranks = services_->ranksUrl();
    }
    settings_.threads = 2;
    // The tests register and write much from one address; the limits have their own tests.
    settings_.registerBurst = 1e6;
    settings_.addressWriteBurst = 1e6;
    settings_.writeBurst = 1e6;
    settings_.clock = [this] { return now_.load(); };
    settings_.unixClock = [this] { return unixNow_ += 3600; };
    server_ = std::make_unique<QuindleServer>(settings_);
    server_->start();
}

void ServerTest::TearDown() {
    if (server_) server_->stop();
}

void ServerTest::restart() {
    server_->stop();
    server_ = std::make_unique<QuindleServer>(settings_);
    server_->start();
}

std::string ServerTest::registerPlayer(const std::string& name, const std::string& country) {
    HttpResult r =
        get("/quindle/player_insert.php?flag=1&playername=" + b64(name) + "&country=" + b64(country) + "&withphoto=1");
    EXPECT_EQ(r.status, 200) << r.error;
    return r.body;
}

void ServerTest::setScore(const std::string& id, int64_t score) {
    HttpResult r =
        get("/quindle/player_insert.php?flag=3&total_score=" + std::to_string(score) + "&level_reached=1&id=" + id);
    EXPECT_EQ(r.status, 200) << r.error;
}

void ServerTest::setProfile(const std::string& id, const std::string& name, const std::string& country,
                            const std::string& gender, int age) {
    HttpResult r = get("/quindle/player_insert.php?flag=2&playername=" + b64(name) + "&country=" + b64(country) +
                       "&gender=" + gender + "&id=" + id + "&age=" + std::to_string(age));
    EXPECT_EQ(r.status, 200) << r.error;
}

std::string ServerTest::rank(const std::string& id) { return get("/quindle/player_rank.php?&playerid=" + id).body; }

nlohmann::json ServerTest::list() {
    HttpResult r = get("/quindle/ranking_all.php?");
    EXPECT_EQ(r.status, 200);
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    EXPECT_TRUE(j.is_array()) << r.body;
    return j;
}

long ServerTest::playerCount() { return std::stol(get("/quindle/noofplayer.php").body); }

}  // namespace quindle::server::testing
