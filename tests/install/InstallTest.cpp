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

#include "tests/support/DriverProcess.h"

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
        // Each .deb package's licence notice, where Debian looks for it.
        "share/doc/quindle/copyright",
        "share/doc/quindle-server/copyright",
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

// The shipped config lists the settings it leaves alone as comments ("#threads = 4"); each must
// show the server's own default, or an admin who uncomments one changes what they did not mean to.
TEST_F(Installed, TheServerConfigsCommentedSettingsAreTheServersDefaults) {
    const Outcome help = run(quoted(root() / "bin/quindle-server") + " --help");
    ASSERT_EQ(help.status, 0) << help.output;
    std::ifstream conf(root() / "etc/quindle/quindle-server.conf");
    ASSERT_TRUE(conf) << "no config in the tree";
    int checked = 0;
    for (std::string line; std::getline(conf, line);) {
        const size_t eq = line.find(" = ");
        if (line.rfind("#", 0) != 0 || eq == std::string::npos || line.find(' ') < eq) continue;
        const std::string name = line.substr(1, eq - 1), value = line.substr(eq + 3);
        const size_t at = help.output.find("  --" + name + " ");
        ASSERT_NE(at, std::string::npos) << "the config names an option the server lacks: " << name;
        // The option's own help runs to the next option's line.
        const size_t end = help.output.find("\n  --", at + 1);
        const std::string text = help.output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t d = text.find("(default ");
        if (d == std::string::npos) continue;  // a default said in words ("full, default")
        const std::string said = text.substr(d + 9, text.find_first_of(");", d) - d - 9);
        EXPECT_EQ(value, said) << "#" << name;
        ++checked;
    }
    EXPECT_GE(checked, 5) << "the config's commented settings were not found";
}

// The server package's postinst, run as dpkg runs it but into a scratch root ($DPKG_ROOT) with
// the system's tools stubbed: without systemd to make it, the state folder is made for the
// service's user; a folder the admin already has is left as it is.
TEST(ServerPackage, ThePostinstMakesTheStateFolderWhereSystemdDoesNot) {
    const fs::path scratch = qtest::makeTempDir("quindle-postinst");
    const fs::path stubs = scratch / "stubs", log = scratch / "calls.log";
    fs::create_directories(stubs);
    // getent: the user exists already; chown: only noted; the rest answer "no" or nothing.
    for (const auto& [tool, body] : std::vector<std::pair<std::string, std::string>>{
             {"getent", "exit 0"},
             {"chown", "echo \"chown $*\" >>'" + log.string() + "'"},
             {"adduser", "echo adduser >>'" + log.string() + "'"},
             {"deb-systemd-helper", "[ \"$1\" = --quiet ] && exit 1; exit 0"},
             {"deb-systemd-invoke", "exit 0"},
             {"systemctl", "exit 0"},
         }) {
        std::ofstream(stubs / tool) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(stubs / tool, fs::perms::owner_all);
    }
    const fs::path root = scratch / "root", state = root / "var/lib/quindle-server";
    const std::string postinst = quoted(fs::path(QUINDLE_SOURCE_DIR) / "packaging/debian/postinst");
    const std::string env = "PATH=" + quoted(stubs) + ":\"$PATH\" DPKG_ROOT=" + quoted(root) + " ";

    Outcome first = run(env + "sh " + postinst + " configure");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(fs::is_directory(state));
    EXPECT_EQ(fs::status(state).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::ifstream calls(log);
    std::stringstream said;
    said << calls.rdbuf();
    EXPECT_EQ(said.str(), "chown quindle-server:quindle-server " + state.string() + "\n");

    // An upgrade over a folder the admin set up: nothing changes.
    fs::remove(log);
    fs::permissions(state, fs::perms::owner_all);
    Outcome again = run(env + "sh " + postinst + " configure 1.79-1");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::remove_all(scratch);
}

}  // namespace
