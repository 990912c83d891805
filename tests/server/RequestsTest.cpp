// The six requests over real HTTP: what each one stores and answers, and the
// refusals that must leave everything as it was.
#include "engine/core/Base64.h"
#include "tests/server/ServerFixture.h"

namespace quindle::server::testing {
namespace {

using Requests = BackendTest;

TEST_P(Requests, RegistrationAnswersAnIdAndListsThePlayerWithoutProfile) {
    std::string a = registerPlayer("Zoë", "US");
    std::string b = registerPlayer("Bo", "US");
    // Nothing but the id: 32 hex digits, no newline.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(playerCount(), 2);
    EXPECT_EQ(rank(a), "1");  // both at 0: equal scores share a rank

    nlohmann::json rows = list();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              (nlohmann::json{
                  {"country", "US"}, {"country_name", "United States"}, {"playername", "Zoë"}, {"total_score", 0}}));
    EXPECT_EQ(rows[1]["playername"], "Bo");  // registered later, so behind at the same score
}

TEST_P(Requests, CountryCodesAreNamedFromIsoCodesOrLeftOut) {
    struct Case {
        const char* sent;
        const char* code;  // nullptr: the row has no country
        const char* name;
    };
    const Case cases[] = {
        {"TW", "TW", "Taiwan"},    // the common name, not "Taiwan, Province of China"
        {"de", "DE", "Germany"},   // flag pictures are named in upper case
        {"", nullptr, nullptr},    // a device without a locale country
        {"XK", nullptr, nullptr},  // two letters that ISO 3166-1 does not assign
    };
    for (const Case& c : cases) {
        std::string id = registerPlayer(std::string("p-") + c.sent, c.sent);
        setScore(id, 100 + static_cast<int>(&c - cases));  // newest on top
        nlohmann::json row = list()[0];
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(row["playername"], std::string("p-") + c.sent);
        if (c.code) {
            EXPECT_EQ(row["country"], c.code);
            EXPECT_EQ(row["country_name"], c.name);
        } else {
            EXPECT_FALSE(row.contains("country"));
            EXPECT_FALSE(row.contains("country_name"));
        }
    }
}

TEST_P(Requests, ProfileAndScoreUpdateTheRowAndTheRank) {
    std::string id = registerPlayer("Old name", "US");
    std::string other = registerPlayer("Other", "US");
    setScore(other, 200);
    setProfile(id, "新しい名前", "JP", "F", 9);
    setScore(id, 300);

    EXPECT_EQ(rank(id), "1");
    EXPECT_EQ(rank(other), "2");
    nlohmann::json row = list()[0];
    EXPECT_EQ(row, (nlohmann::json{{"country", "JP"},
                                   {"country_name", "Japan"},
                                   {"playername", "新しい名前"},
                                   {"gender", "F"},
                                   {"age", 9},
                                   {"total_score", 300}}));
    // A profile without a country takes the country away.
    setProfile(id, "Again", "", "M", 130);
    row = list()[0];
    EXPECT_FALSE(row.contains("country"));
    EXPECT_EQ(row["gender"], "M");
    EXPECT_EQ(row["age"], 130);
    // A fresh install sends an empty age: the rest of the profile is saved, the age left out.
    HttpResult r = get("/quindle/player_insert.php?flag=2&playername=" + b64("Kid") + "&country=" + b64("US") +
                       "&gender=F&id=" + id + "&age=");
    EXPECT_EQ(r.status, 200);
    row = list()[0];
    EXPECT_EQ(row["playername"], "Kid");
    EXPECT_FALSE(row.contains("age"));
}

TEST_P(Requests, ValuesAreDecodedOnceAndARawPlusStaysAPlus) {
    // This name's Base64 holds "+", "/" and "=".
    const std::string name = "Zoë>~?";
    const std::string raw = eng::base64Encode(name);
    ASSERT_EQ(raw, "Wm/Dqz5+Pw==");
    std::string country = eng::base64Encode("US");
    std::string escapedLower = "Wm%2fDqz5%2bPw%3d%3d";
    for (const std::string& sent : {escape(raw), raw, escapedLower}) {
        SCOPED_TRACE(sent);
        HttpResult r =
            get("/quindle/player_insert.php?flag=1&playername=" + sent + "&country=" + country + "&withphoto=1");
        ASSERT_EQ(r.status, 200) << r.error;
        setScore(r.body, 1000 + playerCount());
        EXPECT_EQ(list()[0]["playername"], name);
    }
    // An escaped escape is decoded once only, so it is no Base64.
    HttpResult twice =
        get("/quindle/player_insert.php?flag=1&playername=Wm%252FDqz5%252BPw%253D%253D&country=" + country +
            "&withphoto=1");
    EXPECT_EQ(twice.status, 400);
}

TEST_P(Requests, NamesUpTo64BytesAreKeptWhole) {
    std::string longest;
    for (int i = 0; i < 32; ++i) longest += "é";  // 64 bytes, 32 characters
    std::string id = registerPlayer(longest, "");
    setScore(id, 5);
    EXPECT_EQ(list()[0]["playername"], longest);
    std::string empty = registerPlayer("", "");  // a seed record may hold no name yet
    EXPECT_EQ(empty.size(), 32u);
}

TEST_P(Requests, BadInputsAreRefusedAndChangeNothing) {
    std::string id = registerPlayer("Known", "US");
    setScore(id, 500);
    setProfile(id, "Known", "US", "M", 10);
    const std::string us = b64("US");
    const std::string name = b64("Name");
    std::string unknownId(32, 'a');
    std::string over64(65, 'x');

    struct Case {
        std::string query;  // after /quindle/
        long status;
    };
    const std::string reg = "player_insert.php?flag=1&withphoto=1&country=" + us + "&playername=";
    const std::string prof = "player_insert.php?flag=2&country=" + us + "&id=" + id + "&playername=" + name;
    const std::string score = "player_insert.php?flag=3&level_reached=1&id=" + id + "&total_score=";
    const Case cases[] = {
        // broken Base64
        {reg + "abc", 400},               // length not a multiple of 4
        {reg + "ab%24%3D", 400},          // "$" is not in the alphabet
        {reg + "QQ%3D%3DQQ%3D%3D", 400},  // data after padding
        {reg + "QR%3D%3D", 400},          // non-zero unused bits
        {reg + "QUF%3D", 400},
        {reg + "QQ", 400},        // padding left out
        {reg + "QU%20%3D", 400},  // whitespace
        {reg + "%ZZ", 400},       // broken percent-escape
        {reg + "QQ%3D", 400},     // truncated group
        // names
        {reg + b64(over64), 400},
        {reg + b64("\xff"), 400},          // not UTF-8
        {reg + b64("\xc0\xaf"), 400},      // overlong "/"
        {reg + b64("\xed\xa0\x80"), 400},  // a surrogate
        {reg + b64("ab\xe2\x82"), 400},    // cut inside a character
        {reg + b64("a\nb"), 400},          // a control character
        {reg + b64(std::string("a\0b", 3)), 400},
        // countries
        {"player_insert.php?flag=1&withphoto=1&playername=" + name + "&country=" + b64("USA"), 400},
        {"player_insert.php?flag=1&withphoto=1&playername=" + name + "&country=" + b64("U1"), 400},
        {"player_insert.php?flag=1&withphoto=1&playername=" + name + "&country=VVM", 400},
        // missing or doubled pairs, wrong flags
        {"player_insert.php?flag=1&playername=" + name + "&country=" + us, 400},  // no withphoto
        {"player_insert.php?flag=1&withphoto=2&playername=" + name + "&country=" + us, 400},
        {"player_insert.php?withphoto=1&playername=" + name + "&country=" + us, 400},  // no flag
        {"player_insert.php?flag=4&withphoto=1&playername=" + name + "&country=" + us, 400},
        {"player_insert.php?flag=1&flag=1&withphoto=1&playername=" + name + "&country=" + us, 400},
        {"player_insert.php?flag=1&withphoto=1&country=" + us, 400},       // no name
        {"player_insert.php?flag=1&withphoto=1&playername=" + name, 400},  // no country
        // profiles
        {prof + "&gender=X&age=10", 400},
        {prof + "&gender=m&age=10", 400},
        {prof + "&gender=&age=10", 400},
        {prof + "&age=10", 400},
        {prof + "&gender=F&age=-1", 400},
        {prof + "&gender=F&age=131", 400},
        {prof + "&gender=F&age=1a", 400},
        {prof + "&gender=F", 400},
        {"player_insert.php?flag=2&country=" + us + "&playername=" + name + "&gender=F&age=10", 400},  // no id
        {"player_insert.php?flag=2&country=" + us + "&playername=" + name + "&gender=F&age=10&id=" + unknownId, 404},
        {"player_insert.php?flag=2&country=" + us + "&playername=" + name + "&gender=F&age=10&id=ab%21", 400},
        // scores
        {score + "-5", 400},
        {score + "%2B5", 400},
        {score + "1000000001", 400},
        {score + "99999999999999999999999", 400},
        {score + "12a", 400},
        {score + "", 400},
        {score + "1.5", 400},
        {"player_insert.php?flag=3&level_reached=-1&id=" + id + "&total_score=1", 400},
        {"player_insert.php?flag=3&level_reached=1&total_score=1", 400},
        {"player_insert.php?flag=3&level_reached=1&total_score=1&id=" + unknownId, 404},
        {"player_insert.php?flag=3&level_reached=1&total_score=1&id=" + std::string(64, 'Z'), 404},
        {"player_insert.php?flag=3&level_reached=1&total_score=1&id=" + std::string(65, 'Z'), 400},
        // ranks and paths
        {"player_rank.php?&playerid=" + unknownId, 404},
        {"player_rank.php?&playerid=", 400},
        {"player_rank.php?", 400},
        {"player_rank.php?&playerid=a%20b", 400},
        {"no_such.php", 404},
        {"../player_rank.php", 404},
    };

    auto state = [&] { return std::make_tuple(get("/quindle/ranking_all.php?").body, playerCount(), rank(id)); };
    const auto before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        HttpResult r = get("/quindle/" + c.query);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, "");   // the app would show or store an error text
        EXPECT_NE(r.error, "");  // the reason, for people
    }
    HttpResult post = client_.get(server_->port(),
                                  "/quindle/player_insert.php?flag=3&level_reached=1&total_score=9&id=" + id, "POST");
    EXPECT_EQ(post.status, 405);
    HttpResult head = client_.get(
        server_->port(), "/quindle/player_insert.php?flag=1&playername=" + name + "&country=&withphoto=1", "HEAD");
    EXPECT_EQ(head.status, 405);
    EXPECT_EQ(state(), before);
}

TEST_P(Requests, RegistrationIsRateLimitedPerAddress) {
    settings_.registerBurst = 2;
    settings_.registerPerMinute = 1;
    restart();
    const std::string query = "/quindle/player_insert.php?flag=1&playername=" + b64("R") + "&country=&withphoto=1";
    HttpClient second("127.0.0.2");

    EXPECT_EQ(get(query).status, 200);
    // A bad request is refused as bad and costs none of the allowance.
    EXPECT_EQ(get("/quindle/player_insert.php?flag=1&playername=%21&country=&withphoto=1").status, 400);
    EXPECT_EQ(get(query).status, 200);
    HttpResult refused = get(query);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, "");
    EXPECT_EQ(second.get(server_->port(), query).status, 200);  // another address has its own allowance
    EXPECT_EQ(playerCount(), 3);

    now_ += 59;
    EXPECT_EQ(get(query).status, 429);
    now_ += 1;
    EXPECT_EQ(get(query).status, 200);
    EXPECT_EQ(get(query).status, 429);
}

TEST_P(Requests, ScoreAndProfileWritesAreLimitedPerPlayerAndPerAddress) {
    settings_.writeBurst = 3;
    settings_.writesPerMinute = 1;
    settings_.addressWriteBurst = 5;
    settings_.addressWritesPerMinute = 2;
    restart();
    std::string a = registerPlayer("A");
    std::string b = registerPlayer("B");
    std::string c = registerPlayer("C");
    HttpClient other("127.0.0.2");
    auto score = [&](HttpClient& client, const std::string& id, int64_t total) {
        return client.get(server_->port(), "/quindle/player_insert.php?flag=3&total_score=" + std::to_string(total) +
                                               "&level_reached=1&id=" + id);
    };
    auto profile = [&](const std::string& id) {
        return get("/quindle/player_insert.php?flag=2&playername=" + b64("New") + "&country=" + b64("US") +
                   "&gender=F&id=" + id + "&age=9");
    };

    // Refused as bad or unknown: costs none of either allowance.
    EXPECT_EQ(get("/quindle/player_insert.php?flag=3&total_score=x&level_reached=1&id=" + a).status, 400);
    EXPECT_EQ(score(client_, std::string(32, 'e'), 1).status, 404);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(score(client_, a, i).status, 200);
    // A's own allowance is spent, for scores and profiles alike; the address keeps its rest.
    HttpResult refused = score(client_, a, 999);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, "");
    EXPECT_NE(refused.error, "");
    EXPECT_EQ(profile(a).status, 429);
    EXPECT_EQ(score(client_, b, 10).status, 200);
    EXPECT_EQ(profile(b).status, 200);
    // Now the address's allowance is spent too, whichever player it writes for.
    EXPECT_EQ(score(client_, b, 20).status, 429);
    EXPECT_EQ(score(other, c, 30).status, 200);  // another address has its own
    EXPECT_EQ(rank(a), "3");
    EXPECT_EQ(list()[0]["total_score"], 30);
    EXPECT_EQ(list()[2]["total_score"], 3);

    now_ += 30;  // half a token for A, one for the address
    EXPECT_EQ(score(client_, a, 40).status, 429);
    now_ += 30;
    EXPECT_EQ(score(client_, a, 40).status, 200);
    EXPECT_EQ(rank(a), "1");
}

INSTANTIATE_TEST_SUITE_P(Backends, Requests, everyBackend(), backendName);

}  // namespace
}  // namespace quindle::server::testing
