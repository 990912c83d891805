// Console lines: a problem is printed and recorded; a running note is recorded for the driver and
// kept off the player's terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"

namespace {

// What the calls in `body` wrote to stderr.
template <class Body>
std::string stderrOf(Body body) {
    const std::string path = testing::TempDir() + "quindle-console-" + std::to_string(getpid());
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(path.c_str(), "w");
    dup2(fileno(f), 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(path.c_str());
    return s.str();
}

TEST(Console, ADebugLineIsRecordedButNotPrinted) {
    eng::EventLog log;
    eng::setConsoleLog(&log);
    const std::string printed = stderrOf([] {
        eng::consoleLine("Network error!");
        eng::debugLine("saved!");
    });
    eng::setConsoleLog(nullptr);
    EXPECT_EQ(printed, "Network error!\n");
    EXPECT_EQ(log.drain()["console"], nlohmann::json::array({"Network error!", "saved!"}));
}

}  // namespace
