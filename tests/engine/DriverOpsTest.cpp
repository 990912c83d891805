// The driver's op table: the engine's own ops, and the ops an app adds beside them.
#include <gtest/gtest.h>

#include "engine/driver/Driver.h"
#include "tests/engine/EngineFixture.h"

namespace {

using nlohmann::json;

class DriverOps : public qtest::EngineFixture {
protected:
    void SetUp() override {
        qtest::EngineFixture::SetUp();
        driver = std::make_unique<eng::Driver>(*engine, clock, *renderer, 60, [] {
            return json{{"globals", {{"_W", 320}}}, {"myapp", json::object()}};
        });
    }
    void TearDown() override {
        driver.reset();
        qtest::EngineFixture::TearDown();
    }
    std::unique_ptr<eng::Driver> driver;
};

TEST_F(DriverOps, AnAppOpGetsTheCommandAndGivesTheAnswer) {
    int calls = 0;
    driver->addOp("hand", [&calls](const json& cmd) {
        ++calls;
        return json{{"ok", true}, {"seen", cmd["letter"]}};
    });
    json a = driver->handle({{"op", "hand"}, {"letter", "b"}});
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["seen"], "b");
    EXPECT_EQ(calls, 1);

    // Added again, the newer handler answers.
    driver->addOp("hand", [](const json&) { return json{{"ok", false}, {"error", "No hand is in view."}}; });
    EXPECT_EQ(driver->handle({{"op", "hand"}})["error"], "No hand is in view.");
    EXPECT_EQ(calls, 1);
}

TEST_F(DriverOps, TheEnginesOpsCannotBeTakenAndUnknownOpsAreRefused) {
    bool taken = false;
    driver->addOp("state", [&taken](const json&) {
        taken = true;
        return json{{"ok", true}};
    });
    json state = driver->handle({{"op", "state"}});
    EXPECT_FALSE(taken);
    EXPECT_EQ(state["globals"]["_W"], 320);
    EXPECT_TRUE(state.contains("scene_state"));

    for (const char* op : {"", "hands", "STATE"}) {
        json a = driver->handle({{"op", op}});
        EXPECT_EQ(a["ok"], false) << op;
        EXPECT_NE(a["error"].get<std::string>().find("Unknown op"), std::string::npos) << op;
    }
}

TEST_F(DriverOps, ARefusedChoiceNamesTheChoices) {
    json key = driver->handle({{"op", "key"}, {"key", "pageup"}});
    EXPECT_EQ(key["ok"], false);
    for (const char* name :
         {"backspace", "enter", "escape", "left", "right", "f11", "tab", "backtab", "up", "down", "space"})
        EXPECT_NE(key["error"].get<std::string>().find(name), std::string::npos) << name;
    EXPECT_EQ(driver->handle({{"op", "touch"}, {"phase", "up"}, {"x", 1}, {"y", 1}})["error"],
              "phase must be began, moved or ended.");
}

}  // namespace
