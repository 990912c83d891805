// The in-process server and its HTTP client.
#include "ServerFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

std::string b64(std::string_view text) { return escape(base64Encode(text)); }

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

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quindle-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ServerTest::SetUp() {
    settings_.port = 0;
    settings_.dbPath = dir_.path("ranking.sqlite");
    settings_.threads = 2;
    // The tests register and write much from one address; the limits have their own tests.
    settings_.registerBurst = 1e6;
    settings_.addressWriteBurst = 1e6;
    settings_.writeBurst = 1e6;
    settings_.clock = [this] { return now_; };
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
