// The board without its server: the last list received kept in ranking_data.json and shown, with
// the day it came; its countries named in the interface's language; its headings inside their
// columns in a long language.
#include <filesystem>
#include <fstream>

#include "tests/board/BoardFixture.h"

namespace boardtest {
namespace {

void openBoard(qtest::DriverProcess& d) {
    d.advance(500);
    d.settle();
    d.tapName("ranking");
    d.advance(300);
    d.settle();
    d.advance(50);
}

std::string shown(qtest::DriverProcess& d, const std::string& name) {
    json o = d.cmd({{"op", "find"}, {"name", name}});
    return o.value("ok", false) ? o["object"].value("text", "") : "(none)";
}

TEST(BoardKeptList, TheLastListReceivedIsShownWithItsDayWhenTheServerIsGone) {
    const json list = json::parse(R"([
        {"country":"DE","country_name":"Germany","playername":"Mia","gender":"F","age":9,"total_score":3200},
        {"country":"QQ","country_name":"Atlantis","playername":"Ana","gender":"F","age":8,"total_score":100}])");
    Documents docs;
    {
        qtest::HttpStub server([&](const std::string& path, const std::string&) {
            if (path == "/quindle/ranking_all.php") return qtest::StubAnswer{200, list.dump()};
            return qtest::StubAnswer{200, "1"};
        });
        qtest::DriverProcess d({"--server", server.base(), "--date", "2026-12-30"}, docs.path());
        openBoard(d);
        EXPECT_EQ(shown(d, "kept_list"), "(none)") << "a list just received needs no date";
        std::ifstream kept(docs.path() + "/ranking_data.json");
        EXPECT_EQ(json::parse(kept, nullptr, false), list);
        d.quit();
    }
    struct Case {
        const char *locale, *date, *germany;
    } cases[] = {
        {"en_US", "The last list, from 2026-12-30", "(Germany)"},
        {"de_DE", "Die letzte Liste vom 2026-12-30", "(Deutschland)"},
        {"zh_TW", "2026-12-30 的排名", "(德國)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        qtest::DriverProcess d({"--server", "http://127.0.0.1:1/", "--date", "2027-01-04", "--locale", c.locale},
                               docs.path());
        openBoard(d);
        EXPECT_TRUE(d.has({{"name", "no_server"}}));
        EXPECT_EQ(shown(d, "kept_list"), c.date);
        EXPECT_EQ(shown(d, "row1_name"), "Mia");
        EXPECT_EQ(shown(d, "row1_country"), c.germany);
        // A code we can't name keeps the server's name.
        EXPECT_EQ(shown(d, "row2_country"), "(Atlantis)");
        d.quit();
    }
    // Nothing kept yet (the seed's empty list): no date to give.
    Documents fresh;
    qtest::DriverProcess d({"--server", "http://127.0.0.1:1/"}, fresh.path());
    openBoard(d);
    EXPECT_TRUE(d.has({{"name", "no_server"}}));
    EXPECT_EQ(shown(d, "kept_list"), "(none)");
}

// Every heading stays clear of the next, whatever the language makes of it.
TEST(BoardScreen, TheHeadingsKeepToTheirColumns) {
    for (const char* locale : {"de_DE", "ru_RU", "ja_JP", "it_IT", "en_US"}) {
        SCOPED_TRACE(locale);
        qtest::DriverProcess d({"--server", "http://127.0.0.1:1/", "--locale", locale});
        openBoard(d);
        float lastRight = -1e9f;
        for (const char* key : {"Player", "Gender", "Age", "Total Score"}) {
            const json h = d.ok({{"op", "find"}, {"name", std::string("heading_") + key}})["object"];
            const float left = h["x"].get<float>() - h["w"].get<float>() / 2;
            EXPECT_GE(left, lastRight + 2) << key << " " << h.dump();
            lastRight = h["x"].get<float>() + h["w"].get<float>() / 2;
        }
    }
}

}  // namespace
}  // namespace boardtest
