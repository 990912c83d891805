// Every screen, run as a user meets it for a few hundred frames, must print no warning: a missing
// picture or sound, a font that won't open, a scene that doesn't exist, a failing statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/support/DriverProcess.h"
#include "tests/support/HttpStub.h"

namespace {

using nlohmann::json;

bool isWarning(std::string line) {
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* w : {"missing", "can't", "cannot", "no scene", "database:", "failed", "corrupt", "warning"})
        if (line.find(w) != std::string::npos) return true;
    return false;
}

struct Visit {
    const char* button;  // on the main menu
    double ms;           // how long to stay
    friend void PrintTo(const Visit& v, std::ostream* os) { *os << v.button; }
};

class Smoke : public ::testing::TestWithParam<Visit> {};

TEST_P(Smoke, AScreenRunsWithoutWarnings) {
    qtest::HttpStub server([](const std::string& path, const std::string&) {
        if (path.find("ranking_all") != std::string::npos) return qtest::StubAnswer{200, "[]"};
        if (path.find("player_insert") != std::string::npos) return qtest::StubAnswer{200, "A1b2C3"};
        return qtest::StubAnswer{200, "1"};
    });
    qtest::DriverProcess app({"--server", server.base()});
    app.advance(500);
    const Visit v = GetParam();
    app.tapName(v.button);
    app.advance(v.ms);
    app.settle();
    app.advance(500);
    EXPECT_NE(app.scene(), "scr_main");
    const json events = app.events();
    for (const auto& line : events["console"]) EXPECT_FALSE(isWarning(line.get<std::string>())) << line;
    EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMenuButton, Smoke,
                         ::testing::Values(Visit{"letters", 3000}, Visit{"numbers", 3000}, Visit{"practice", 3000},
                                           Visit{"play", 27000}, Visit{"ranking", 5000}, Visit{"player", 3000}),
                         [](const auto& info) { return std::string(info.param.button); });

}  // namespace
