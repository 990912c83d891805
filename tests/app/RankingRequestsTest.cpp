// The six requests as the server reads them: exact URLs, and values that survive a decoding
// server whatever bytes they hold.
#include <gtest/gtest.h>

#include "engine/core/Base64.h"
#include "net/RankingRequests.h"

namespace {

using namespace quindle::net;

std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

TEST(RankingUrls, EveryRequestIsFormedFromTheBaseAddress) {
    const std::string b = "http://host:81/api/";
    struct Case {
        std::string got, want;
    } cases[] = {
        {registerUrl(b, "Player", "TW"),
         b + "quindle/player_insert.php?flag=1&playername=UGxheWVy&country=VFc%3D&withphoto=1"},
        {registerUrl(b, "Player", "TW", "0f3a9c"),
         b + "quindle/player_insert.php?flag=1&playername=UGxheWVy&country=VFc%3D&withphoto=1&key=0f3a9c"},
        {profileUrl(b, "Ann", "US", "F", "abc12", "9"),
         b + "quindle/player_insert.php?flag=2&playername=QW5u&country=VVM%3D&gender=F&id=abc12&age=9"},
        {totalScoreUrl(b, 1500, 3, "abc12"),
         b + "quindle/player_insert.php?flag=3&total_score=1500&level_reached=3&id=abc12"},
        {rankUrl(b, "abc12"), b + "quindle/player_rank.php?&playerid=abc12"},
        {playersUrl(b), b + "quindle/noofplayer.php"},
        {rankingAllUrl(b), b + "quindle/ranking_all.php?"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(RankingUrls, NoValueCanBreakOutOfItsPair) {
    // Base64 holding "+" and "/", and stored values holding "&", "=", "#", spaces and bytes.
    const std::string name = "\xfb\xff\xbe Zoë & co", id = "x&flag=9#", age = "1 2";
    std::string url = profileUrl("http://h/", name, "", "M", id, age);
    std::string query = url.substr(url.find('?') + 1);
    for (char c : std::string("+/ #")) EXPECT_EQ(query.find(c), std::string::npos) << c;
    // Exactly six pairs, each value decoding to what was meant.
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        size_t eq = pair.find('=');
        pairs.emplace_back(pair.substr(0, eq), percentDecode(pair.substr(eq + 1)));
        start = end + 1;
    }
    ASSERT_EQ(pairs.size(), 6u);
    EXPECT_EQ(pairs[1], std::make_pair(std::string("playername"), eng::base64Encode(name)));
    EXPECT_EQ(pairs[2].second, "");
    EXPECT_EQ(pairs[4].second, id);
    EXPECT_EQ(pairs[5].second, age);
    EXPECT_EQ(encodeValue("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(encodeValue("+/="), "%2B%2F%3D");
}

TEST(RankingUrls, APlayerIdIsAPlainTokenOfSaneLength) {
    const std::pair<std::string, bool> cases[] = {
        {"a", true},
        {"Zx09", true},
        {std::string(64, 'k'), true},
        {std::string(65, 'k'), false},
        {"", false},
        {"ab cd", false},
        {"ab\n", false},
        {"../x", false},
        {"id.jpg", false},
        {"ä1", false},
        {"a-b", false},
        {std::string("a\0b", 3), false},
    };
    for (auto& [s, ok] : cases) EXPECT_EQ(isPlainToken(s), ok) << s;
}

TEST(RankingUrls, SendingWithoutAClientReportsANetworkFailure) {
    setClient(nullptr);
    bool called = false, ok = true;
    send("http://h/", [&](const eng::HttpResult& r) {
        called = true;
        ok = r.ok;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(ok);
}

}  // namespace
