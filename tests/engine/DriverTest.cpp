// The driver end to end: the real binary, commands on its standard input, answers read back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/support/DriverProcess.h"

namespace {

using nlohmann::json;

TEST(Driver, AnswersEveryCommandOfTheProtocol) {
    qtest::DriverProcess app;
    EXPECT_EQ(app.scene(), "scr_main");

    json a = app.ok({{"op", "advance"}, {"ms", 1000}});
    EXPECT_EQ(a["t"], 1000.0);
    EXPECT_EQ(a["frames"], 60);
    a = app.ok({{"op", "advance"}, {"ms", 10}});  // no frame falls due within 10 ms of t=1000
    EXPECT_EQ(a["frames"], 0);

    json tree = app.tree();
    ASSERT_TRUE(tree.is_array());
    ASSERT_FALSE(tree.empty());
    for (auto& o : tree) {
        EXPECT_TRUE(o.contains("kind") && o.contains("x") && o.contains("y") && o.contains("layer")) << o.dump();
    }
    json first = tree[0];
    json found = app.ok({{"op", "find"}, {"x", first["x"]}, {"y", first["y"]}});
    EXPECT_TRUE(found.contains("object"));

    json st = app.state();
    EXPECT_EQ(st["globals"]["_W"], 320);
    EXPECT_EQ(st["globals"]["_H"], 512);
    EXPECT_TRUE(st["myapp"].is_object());
    EXPECT_TRUE(st["scene_state"].is_object());

    json ev = app.events();
    for (const char* k : {"sounds", "channels", "console", "requests", "alerts", "ads"})
        EXPECT_TRUE(ev[k].is_array()) << k;

    EXPECT_EQ(app.ok({{"op", "settle"}, {"timeout_ms", 100}})["pending"].is_number(), true);
    app.ok({{"op", "touch"}, {"phase", "began"}, {"x", 5}, {"y", 5}});
    app.ok({{"op", "touch"}, {"phase", "ended"}, {"x", 5}, {"y", 5}});
    app.ok({{"op", "tap"}, {"x", 5}, {"y", 5}});

    std::string shot = app.documents() + "/shot.png";
    app.ok({{"op", "screenshot"}, {"path", shot}});
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    EXPECT_EQ(app.quit(), 0);
}

TEST(Driver, RefusesBadCommandsWithASentenceAndRunsOn) {
    qtest::DriverProcess app;
    const json bad[] = {
        {{"op", "nope"}},
        {{"op", "advance"}},
        {{"op", "touch"}, {"phase", "sideways"}, {"x", 1}, {"y", 1}},
        {{"op", "tap"}, {"name", "no-such-object"}},
        {{"op", "find"}},
        {{"op", "text"}, {"text", "abc"}},  // no field is being edited
        {{"op", "key"}, {"key", "f12"}},
        {{"op", "screenshot"}, {"path", "/no/such/dir/x.png"}},
        {{"op", "screenshot"}, {"path", "/dev/full"}},  // a disk that is full
        {{"op", "advance"}, {"ms", -1}},
        {{"op", "advance"}, {"ms", 3e9}},
        {{"op", "settle"}, {"timeout_ms", 3e9}},
        {{"op", "settle"}, {"timeout_ms", -5}},
        {{"op", "key"}, {"key", "backspace"}, {"repeat", 3e9}},
        {{"op", "key"}, {"key", "backspace"}, {"repeat", "many"}},
    };
    for (const json& c : bad) {
        json a = app.cmd(c);
        EXPECT_EQ(a["ok"], false) << c.dump();
        EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty()) << c.dump();
    }
    EXPECT_EQ(app.scene(), "scr_main");
    EXPECT_EQ(app.ok({{"op", "advance"}, {"ms", 0}})["frames"], 0);
}

TEST(Driver, AResourceFolderThatIsNotOursStopsTheAppWithOneLine) {
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "quindle-resources-test";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "empty");
    std::fclose(std::fopen((scratch / "file").c_str(), "w"));
    const std::pair<std::string, std::string> cases[] = {
        {(scratch / "nonexistent").string(), "no such folder"},
        {(scratch / "file").string(), "not a folder"},
        {(scratch / "empty").string(), "no manifest.txt"},
    };
    for (const auto& [dir, fault] : cases) {
        std::string out;
        const std::string command = std::string(QUINDLE_BIN) + " --driver --documents " + (scratch / "docs").string() +
                                    " --resources " + dir + " </dev/null 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = p ? pclose(p) : -1;
        EXPECT_NE(status, 0) << dir;
        EXPECT_NE(out.find(dir), std::string::npos) << out;
        EXPECT_NE(out.find(fault), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line, not a stream:\n" << out;
    }
    std::filesystem::remove_all(scratch);
}

// What can't work is said at start in one line, not found out later (a camera that is never
// there, a window nobody sees).
TEST(Driver, ACameraPathThatIsNotThereOrNoDisplayStopsTheAppWithOneLine) {
    const std::string docs = (std::filesystem::temp_directory_path() / "quindle-start-errors").string();
    const struct {
        std::string command, said;
        int status;
    } cases[] = {
        {"--driver --camera /no/such/camera.jpg", "/no/such/camera.jpg", 2},
        {"--driver --camera /no/such/frames", "/no/such/frames", 2},
        // The window itself, outside any desktop: the timeout only ends a run that would go on.
        {"", "DISPLAY", 1},
        // The driver needs no display: it answers and ends with its input.
        {"--driver --server http://127.0.0.1:9/", "", 0},
    };
    for (const auto& c : cases) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 " +
                                    std::string(QUINDLE_BIN) + " --documents " + docs + " " + c.command +
                                    " </dev/null 2>&1";
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = p ? pclose(p) : -1;
        ASSERT_TRUE(WIFEXITED(status)) << c.command;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.command << "\n" << out;
        if (c.said.empty()) continue;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line:\n" << out;
    }
    std::filesystem::remove_all(docs);
}

TEST(Driver, PrintsTheVersionAndTheOptions) {
    auto run = [](const std::string& args) {
        std::string out;
        FILE* p = popen((std::string(QUINDLE_BIN) + " " + args + " 2>&1").c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int status = p ? pclose(p) : -1;
        return std::make_pair(status, out);
    };
    auto [s1, version] = run("--version");
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(version, "Quindle 1.80\n");
    auto [s2, help] = run("--help");
    EXPECT_EQ(s2, 0);
    for (const char* opt : {"--driver", "--documents", "--resources", "--platform", "--model", "--screen", "--locale",
                            "--language", "--simulator", "--server", "--camera", "--ads", "--seed", "--fps"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
    auto [s3, err] = run("--screen 12");
    EXPECT_NE(s3, 0);
}

}  // namespace
