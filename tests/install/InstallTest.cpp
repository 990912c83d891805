// The installed tree as a family's desktop meets it: `cmake --install` into a temporary prefix,
// the tree moved elsewhere, the app run from there finds its resources and shows the menu; the
// desktop entry, the metainfo and the service unit pass the tools that read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DriverProcess.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string output;  // standard output and error
};

Outcome run(const std::string& command) {
    Outcome r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// One install for the whole suite: it copies every resource.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new fs::path(qtest::makeTempDir("quindle-install"));
        fs::path prefix = *scratch_ / "installed";
        Outcome r =
            run(std::string(QUINDLE_CMAKE) + " --install " + quoted(QUINDLE_BUILD_DIR) + " --prefix " + quoted(prefix));
        ASSERT_EQ(r.status, 0) << r.output;
        // Nothing may point back at the build: the tree works wherever it is put.
        root_ = new fs::path(*scratch_ / "moved");
        fs::rename(prefix, *root_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*scratch_, ec);
        delete scratch_;
        delete root_;
    }
    void SetUp() override {
        ASSERT_TRUE(root_ && fs::exists(*root_ / "bin")) << "the install failed";
        // Only the tree's own resources count, not a copy installed on this machine.
        setenv("XDG_DATA_DIRS", (*scratch_ / "no-system-data").c_str(), 1);
    }
    static fs::path root() { return *root_; }
    static fs::path scratch() { return *scratch_; }

private:
    static fs::path* scratch_;
    static fs::path* root_;
};

fs::path* Installed::scratch_ = nullptr;
fs::path* Installed::root_ = nullptr;

TEST_F(Installed, TheTreeHoldsWhatDesktopsAndTheServiceManagerLookFor) {
    const std::string id = QUINDLE_DESKTOP_ID;
    std::vector<std::string> files = {
        "bin/quindle",
        "bin/quindle-server",
        "share/quindle/manifest.txt",
        "share/quindle/voc.sqlite",
        "share/quindle/icon/quindle@2x.png",
        "share/applications/" + id + ".desktop",
        "share/metainfo/" + id + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + id + ".svg",
        "share/man/man1/quindle.1.gz",
        "lib/systemd/system/quindle-server.service",
        "etc/quindle/quindle-server.conf",
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + id +
                        ".png");
#ifdef QUINDLE_SERVER_MAN_PAGE
    files.push_back("share/man/man1/quindle-server.1.gz");
#endif
    for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(root() / f)) << f;
    for (const char* program : {"bin/quindle", "bin/quindle-server"})
        EXPECT_NE(fs::status(root() / program).permissions() & fs::perms::others_exec, fs::perms::none) << program;
}

TEST_F(Installed, TheAppFindsItsResourcesAndShowsTheMenu) {
    qtest::DriverProcess app({}, "", (root() / "bin/quindle").string());
    app.advance(500);
    EXPECT_EQ(app.scene(), "scr_main");
    for (const char* button : {"letters", "numbers", "practice", "play", "ranking", "player"})
        EXPECT_TRUE(app.has({{"name", button}})) << button;
    const fs::path shot = scratch() / "menu.png";
    app.ok({{"op", "screenshot"}, {"path", shot.string()}});
    EXPECT_GT(fs::file_size(shot), 10000u) << "a menu of pictures, not a blank frame";
    const nlohmann::json events = app.events();
    for (const auto& line : events["console"]) {
        const std::string text = line.get<std::string>();
        EXPECT_TRUE(text.find("missing") == std::string::npos && text.find("can't") == std::string::npos) << text;
    }
    EXPECT_EQ(app.quit(), 0);
}

TEST_F(Installed, AProgramWithoutItsResourcesSaysWhereItLooked) {
    const fs::path lonely = scratch() / "lonely/bin";
    fs::create_directories(lonely);
    fs::copy_file(root() / "bin/quindle", lonely / "quindle", fs::copy_options::overwrite_existing);
    Outcome r =
        run(quoted(lonely / "quindle") + " --driver --documents " + quoted(scratch() / "lonely-docs") + " </dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no resource folder"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find((scratch() / "lonely/share/quindle").string()), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line, not a stream:\n" << r.output;
}

TEST_F(Installed, TheCheckersOfDesktopEntriesMetainfoAndUnitsPassOurFiles) {
    const std::string id = QUINDLE_DESKTOP_ID;
    ASSERT_STRNE(QUINDLE_DESKTOP_FILE_VALIDATE, "") << "desktop-file-validate missing: tools/install-deps.sh test";
    ASSERT_STRNE(QUINDLE_APPSTREAMCLI, "") << "appstreamcli missing: tools/install-deps.sh test";
    ASSERT_STRNE(QUINDLE_SYSTEMD_ANALYZE, "") << "systemd-analyze missing: tools/install-deps.sh test";

    // The unit names the program where the package puts it; point it at this tree's copy.
    std::ifstream in(root() / "lib/systemd/system/quindle-server.service");
    std::stringstream unit;
    unit << in.rdbuf();
    std::string checked = unit.str();
    const std::string exec = "ExecStart=";
    const size_t from = checked.find(exec), to = checked.find(" ", from);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << "no ExecStart in the unit:\n" << checked;
    checked.replace(from + exec.size(), to - from - exec.size(), (root() / "bin/quindle-server").string());
    const fs::path unitDir = scratch() / "units";
    fs::create_directories(unitDir);
    std::ofstream(unitDir / "quindle-server.service") << checked;
#ifdef QUINDLE_SERVER_MAN_PAGE
    // Its Documentation= line names the man page, which must be in the tree.
    const std::string verify = "MANPATH=" + quoted(root() / "share/man") + " " + QUINDLE_SYSTEMD_ANALYZE + " verify ";
#else
    // Until quindle-server has its page, its Documentation= line can't be looked up.
    const std::string verify = std::string(QUINDLE_SYSTEMD_ANALYZE) + " verify --man=no ";
#endif

    struct Check {
        const char* what;
        std::string command;
    } checks[] = {
        {"desktop entry",
         std::string(QUINDLE_DESKTOP_FILE_VALIDATE) + " " + quoted(root() / ("share/applications/" + id + ".desktop"))},
        {"metainfo", std::string(QUINDLE_APPSTREAMCLI) + " validate --no-net " +
                         quoted(root() / ("share/metainfo/" + id + ".metainfo.xml"))},
        {"unit", verify + quoted(unitDir / "quindle-server.service")},
    };
    for (const Check& c : checks) {
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 0) << c.what << ": " << c.command << "\n" << r.output;
        // systemd-analyze reports some faults of a unit without failing.
        EXPECT_EQ(r.output.find("Unknown key"), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_EQ(r.output.find("Failed to parse"), std::string::npos) << c.what << "\n" << r.output;
    }
}

}  // namespace
