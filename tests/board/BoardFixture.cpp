#include "tests/board/BoardFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace boardtest {

Documents::Documents() : path_(qtest::makeTempDir("quindle-board-docs")) {}

Documents::~Documents() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void Documents::write(const std::string& name, const std::string& content) {
    std::ofstream(path_ + "/" + name, std::ios::binary) << content;
}

json makeRows(int n) {
    json rows = json::array();
    for (int i = 1; i <= n; ++i)
        rows.push_back({{"country", "US"},
                        {"country_name", "United States"},
                        {"playername", "P" + std::to_string(i)},
                        {"gender", i % 2 ? "M" : "F"},
                        {"age", 20 + i % 50},
                        {"total_score", 10000 - i * 100}});
    return rows;
}

BoardApp::BoardApp(Replies replies, std::string documents) : replies_(std::move(replies)) {
    stub_ = std::make_unique<qtest::HttpStub>([this](const std::string& path, const std::string& query) {
        Replies r = this->replies();
        auto endsWith = [&](const char* tail) {
            std::string t(tail);
            return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
        };
        if (endsWith("/quindle/ranking_all.php")) return qtest::StubAnswer{200, r.list, r.listDelay};
        if (endsWith("/quindle/player_rank.php")) return qtest::StubAnswer{200, r.rank, r.rankDelay};
        if (endsWith("/quindle/noofplayer.php")) return qtest::StubAnswer{200, "42", r.playersDelay};
        if (endsWith("/quindle/player_insert.php"))
            return qtest::StubAnswer{200, query.find("flag=1") != std::string::npos ? "BoardTester1" : "", 0};
        return qtest::StubAnswer{404, "", 0};
    });
    driver_ = std::make_unique<qtest::DriverProcess>(std::vector<std::string>{"--server", stub_->base()},
                                                     std::move(documents));
    // The menu's start: its registration and whatever else it asks.
    driver_->advance(500);
    driver_->settle();
}

void BoardApp::openBoard(bool settle) {
    driver_->tapName("ranking");
    // Just past the 100 ms slide: the board's requests are out, their answers (delayed in real
    // time by the tests that look before them) not yet in.
    driver_->advance(150);
    ASSERT_EQ(driver_->scene(), "scr_voc_olympic");
    if (settle) driver_->settle();
}

void BoardApp::goHome() {
    driver_->tapName("home");
    driver_->advance(150);
    ASSERT_EQ(driver_->scene(), "scr_main");
}

void BoardApp::revisitWithRows(int n) {
    goHome();
    driver_->settle();
    Replies r = replies();
    r.list = makeRows(n).dump();
    setReplies(r);
    openBoard(true);
}

static std::pair<float, float> centreOf(qtest::DriverProcess& d, const std::string& name) {
    json o = d.ok({{"op", "find"}, {"name", name}})["object"];
    return {o["x"].get<float>(), o["y"].get<float>()};
}

void BoardApp::swipe(float dy) {
    auto [x, y] = centreOf(*driver_, "rank_bg");
    driver_->ok({{"op", "touch"}, {"phase", "began"}, {"x", x}, {"y", y - dy / 2}});
    driver_->ok({{"op", "touch"}, {"phase", "moved"}, {"x", x}, {"y", y}});
    driver_->ok({{"op", "touch"}, {"phase", "moved"}, {"x", x}, {"y", y + dy / 2}});
    driver_->ok({{"op", "touch"}, {"phase", "ended"}, {"x", x}, {"y", y + dy / 2}});
    driver_->advance(20);
}

void BoardApp::tapPanel() {
    driver_->tapName("rank_bg");
    driver_->advance(20);
}

void BoardApp::swipeBackToStart() {
    auto [x, y] = centreOf(*driver_, "rank_bg");
    driver_->ok({{"op", "touch"}, {"phase", "began"}, {"x", x}, {"y", y}});
    driver_->ok({{"op", "touch"}, {"phase", "moved"}, {"x", x}, {"y", y - 30}});
    driver_->ok({{"op", "touch"}, {"phase", "moved"}, {"x", x}, {"y", y}});
    driver_->ok({{"op", "touch"}, {"phase", "ended"}, {"x", x}, {"y", y}});
    driver_->advance(20);
}

std::vector<json> BoardApp::boardObjects() {
    std::vector<json> out;
    const json tree = driver_->tree();
    for (const json& o : tree)
        if (o.value("layer", "").rfind("scr_voc_olympic", 0) == 0) out.push_back(o);
    return out;
}

std::vector<int> BoardApp::shownRows() {
    std::map<int, int> bySlot;
    for (const json& o : boardObjects()) {
        const std::string name = o.value("name", "");
        const size_t end = name.find("_rank");
        if (name.rfind("row", 0) != 0 || end == std::string::npos || end + 5 != name.size()) continue;
        bySlot[std::stoi(name.substr(3, end - 3))] = std::stoi(o.value("text", "0"));
    }
    std::vector<int> rows;
    int expectSlot = 1;
    for (auto [slot, number] : bySlot) {
        EXPECT_EQ(slot, expectSlot++) << "rows fill the slots from the top";
        rows.push_back(number);
    }
    return rows;
}

std::string BoardApp::page() {
    std::vector<int> rows = shownRows();
    if (rows.empty()) return "";
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], rows[0] + int(i)) << "a page is a run of rows";
    return std::to_string(rows.front()) + "-" + std::to_string(rows.back());
}

std::string BoardApp::text(const std::string& name) {
    json a = driver_->cmd({{"op", "find"}, {"name", name}});
    if (!a.value("ok", false)) return "<none>";
    return a["object"].value("text", "<no text>");
}

std::vector<std::string> BoardApp::console() {
    std::vector<std::string> lines;
    const json events = driver_->events();
    for (const json& l : events["console"]) lines.push_back(l.get<std::string>());
    return lines;
}

}  // namespace boardtest
