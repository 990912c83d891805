// Progress the documents folder can't keep: the folder on a file system of its own (a tmpfs in a
// user namespace) that is read-only or full. The player is told once, in their language, why;
// answers go on being counted and the challenge's result stays for the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "model/DataTexts.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A program that runs the built app with its documents folder (the argument after --documents)
// mounted anew: a tmpfs holding a copy of `seed`, then made read-only or filled to the last byte.
std::string wrapper(const std::string& dir, const std::string& seed, const std::string& mode) {
    const std::string path = dir + "/quindle-" + mode;
    qtest::writeFile(
        path,
        "#!/bin/sh\n"
        "exec unshare -rm sh -c '"
        "mount -t tmpfs -o size=4m tmpfs \"$1\" || exit 97; cp -a \"$2\"/. \"$1\"/;"
        " case \"$3\" in ro) mount -o remount,ro \"$1\";; full) cat /dev/zero > \"$1\"/filler 2>/dev/null;;"
        " esac; shift 3; exec \"$@\"' sh \"$3\" '" +
            seed + "' " + mode + " '" + QUINDLE_BIN + "' \"$@\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::vector<std::string> alertMessages(const json& events) {
    std::vector<std::string> out;
    for (const json& a : events["alerts"]) out.push_back(a["message"]);
    return out;
}

TEST(UnkeptProgress, ThePlayerIsToldOnceWhyAndTheRunKeepsItsResult) {
    if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "no user namespaces to mount a folder in";
    const struct Case {
        const char* mode;
        const char* key;
    } cases[] = {{"ro", "not_kept_read_only"}, {"full", "not_kept_full"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string dir = qtest::makeTempDir("quindle-unkept"), seed = dir + "/seed", docs = dir + "/docs";
        fs::create_directory(seed);
        fs::create_directory(docs);
        {
            qtest::DriverProcess first({"--locale", "de_DE"}, seed);  // the files of a run before
            first.advance(500);
        }
        qtest::DriverProcess app({"--locale", "de_DE"}, docs, wrapper(dir, seed, c.mode));
        app.advance(500);
        json ev = app.events();
        EXPECT_EQ(alertMessages(ev), std::vector<std::string>{quindle::dataText(c.key, "de")}) << ev["console"].dump();
        app.ok({{"op", "key"}, {"key", "enter"}});

        // Answers that can't be written: counted on screen, and no second word of it.
        app.tapName("practice");
        app.advance(200);
        for (int i = 0; i < 3; ++i) {
            const std::string right = app.state()["scene_state"]["right_answer"];
            app.tapText(std::string(1, char(std::toupper(right[0]))) + " " + right);
            app.advance(500);
        }
        EXPECT_EQ(app.state()["scene_state"]["right_count"], 3);
        app.tapName("home");
        app.advance(200);

        // A challenge's result levels.json can't take stays for the rest of the run.
        app.tapName("play");
        app.advance(26500);
        app.tapName("panel_home");
        app.advance(300);
        ASSERT_EQ(app.scene(), "scr_main");
        EXPECT_EQ(app.state()["myapp"]["gamelevel"][0]["complete"], true);
        ev = app.events();
        EXPECT_TRUE(ev["alerts"].empty()) << ev["alerts"].dump();
        app.quit();
        fs::remove_all(dir);
    }
}

}  // namespace
