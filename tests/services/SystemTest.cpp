// Locale parsing and the system query, with the environment set per case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/system/Folders.h"
#include "engine/system/NativeAlert.h"
#include "engine/system/System.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

TEST(SplitLocale, LanguageAndCountry) {
    struct Case {
        const char* id;
        const char* language;
        const char* country;
    } cases[] = {
        {"zh_TW.UTF-8", "zh", "TW"},
        {"zh_TW", "zh", "TW"},
        {"fr", "fr", ""},
        {"zh-Hant-HK", "zh", "HK"},
        {"zh-Hans", "zh", ""},
        {"en-US", "en", "US"},
        {"sr_RS@latin", "sr", "RS"},
        {"pt_br", "pt", "BR"},
        {"es-419", "es", "419"},
        {"C", "en", ""},
        {"POSIX", "en", ""},
        {"C.UTF-8", "en", ""},
        {"", "", ""},
        {"de_DE.ISO-8859-1", "de", "DE"},
    };
    for (const Case& c : cases) {
        std::string language = "stale", country = "stale";
        splitLocale(c.id, language, country);
        EXPECT_EQ(language, c.language) << c.id;
        EXPECT_EQ(country, c.country) << c.id;
    }
}

using Vars = std::map<std::string, std::string>;

// Sets the locale and folder variables for one case and puts the old ones back.
class Environment {
public:
    explicit Environment(const Vars& vars) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "HOME", "XDG_DATA_HOME",
                                 "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS"}) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(name);
        }
        for (const auto& [k, v] : vars) setenv(k.c_str(), v.c_str(), 1);
    }
    ~Environment() {
        for (const auto& [k, v] : saved_) {
            if (v) setenv(k.c_str(), v->c_str(), 1);
            else
                unsetenv(k.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class SystemQuery : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quindle-system-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        setConsoleLog(&log);
    }
    void TearDown() override {
        setConsoleLog(nullptr);
        fs::remove_all(dir);
    }
    // Every query gets folders of its own so none touches the real per-user folder.
    SystemInfo query(SystemOverrides o) {
        if (!o.documentsDir) o.documentsDir = (dir / "docs").string();
        if (!o.resourceDir) o.resourceDir = "/built/assets";
        return querySystem(o, kFolders);
    }
    // The default folders, with a resource folder given so that none is looked for.
    SystemInfo queryDefaults() {
        SystemOverrides o;
        o.resourceDir = "/built/assets";
        return querySystem(o, kFolders);
    }
    const AppFolders kFolders{"quindle", "../share/quindle", "manifest.txt", {"Quindle/Quindle"}};
    fs::path dir;
    EventLog log;
};

TEST_F(SystemQuery, LocaleAndLanguageFromEnvironmentAndOverrides) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<std::string> locale, language;
        const char* localeId;
        const char* expectLanguage;
        const char* localeLanguage;
        const char* country;
    } cases[] = {
        {{{"LANG", "zh_TW.UTF-8"}}, {}, {}, "zh_TW", "zh-TW", "zh", "TW"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "de_DE"}},
         {},
         {},
         "fr_FR",
         "fr-FR",
         "fr",
         "FR"},
        {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "en_US"}}, {}, {}, "ja_JP", "ja-JP", "ja", "JP"},
        {{{"LC_ALL", ""}, {"LANG", "sr_RS@latin"}}, {}, {}, "sr_RS", "sr-RS", "sr", "RS"},
        {{{"LANG", "C"}}, {}, {}, "C", "en", "en", ""},
        {{{"LANG", "POSIX"}}, {}, {}, "POSIX", "en", "en", ""},
        {{{"LANG", "fr_FR"}}, std::string("zh_HK"), {}, "zh_HK", "zh-HK", "zh", "HK"},
        {{{"LANG", "fr_FR"}}, std::string("zh_TW"), std::string("zh-Hant-HK"), "zh_TW", "zh-Hant-HK", "zh", "TW"},
        {{{"LANG", "en_GB"}}, {}, std::string("zh-Hans"), "en_GB", "zh-Hans", "en", "GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localeId);
        Environment env(c.env);
        SystemOverrides o;
        o.locale = c.locale;
        o.language = c.language;
        SystemInfo info = query(o);
        EXPECT_EQ(info.localeId, c.localeId);
        EXPECT_EQ(info.language, c.expectLanguage);
        EXPECT_EQ(info.localeLanguage, c.localeLanguage);
        EXPECT_EQ(info.localeCountry, c.country);
    }
}

TEST_F(SystemQuery, DefaultsAndOverrides) {
    Environment env(Vars{{"LANG", "en_US.UTF-8"}});
    SystemInfo d = query({});
    EXPECT_EQ(d.platform, "desktop");
    EXPECT_FALSE(d.model.empty());
    EXPECT_EQ(d.screenW, 640);
    EXPECT_EQ(d.screenH, 1024);
    EXPECT_FALSE(d.simulator);
    EXPECT_EQ(d.resourceDir, "/built/assets");

    SystemOverrides o;
    o.platform = "ios";
    o.screenW = 750;
    o.screenH = 1334;
    o.simulator = true;
    o.resourceDir = "/res";
    o.documentsDir = (dir / "a/b/docs").string();
    SystemInfo i = query(o);
    EXPECT_EQ(i.platform, "ios");
    EXPECT_EQ(i.model, "iPhone");
    EXPECT_EQ(i.screenW, 750);
    EXPECT_EQ(i.screenH, 1334);
    EXPECT_TRUE(i.simulator);
    EXPECT_EQ(i.resourceDir, "/res");
    EXPECT_EQ(i.documentsDir, o.documentsDir);
    EXPECT_TRUE(fs::is_directory(*o.documentsDir)) << "a given documents folder is created";

    o.platform = "android";
    o.model = "Pixel 7";
    EXPECT_EQ(query(o).model, "Pixel 7");
    EXPECT_TRUE(log.drain()["console"].empty());

    o.platform = "windows phone";
    EXPECT_EQ(query(o).platform, "desktop");
    EXPECT_EQ(log.drain()["console"].size(), 1u);
}

TEST_F(SystemQuery, PerUserFoldersFollowTheXdgVariablesThenHome) {
    const std::string home = (dir / "home").string();
    struct Case {
        Vars env;
        std::string documents, settings, logs;
    } cases[] = {
        {{{"HOME", home}}, home + "/.local/share/quindle", home + "/.config/quindle", home + "/.local/state/quindle"},
        {{{"HOME", home},
          {"XDG_DATA_HOME", (dir / "data/").string()},
          {"XDG_CONFIG_HOME", (dir / "config").string()},
          {"XDG_STATE_HOME", (dir / "state").string()}},
         (dir / "data/quindle").string(),
         (dir / "config/quindle").string(),
         (dir / "state/quindle").string()},
        // The base directory rules ignore a relative path.
        {{{"HOME", home}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_CONFIG_HOME", "cfg"}},
         home + "/.local/share/quindle",
         home + "/.config/quindle",
         home + "/.local/state/quindle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documents);
        Environment env(c.env);
        SystemInfo info = queryDefaults();
        EXPECT_EQ(info.documentsDir, c.documents);
        EXPECT_TRUE(fs::is_directory(info.documentsDir));
        EXPECT_EQ(info.settingsDir, c.settings);
        EXPECT_EQ(info.logDir, c.logs);
        EXPECT_FALSE(fs::exists(info.settingsDir)) << "made only when something is saved";
        fs::remove_all(dir);
    }
}

// What earlier builds left in $XDG_DATA_HOME/Quindle/Quindle moves into $XDG_DATA_HOME/quindle,
// beside what is there already (the ranking server's database of ./run); nothing is overwritten.
TEST_F(SystemQuery, TheFormerDocumentsFolderMovesInWithoutOverwritingAnything) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> former, present;  // file name -> contents
        std::map<std::string, std::string> after;            // in the documents folder afterwards
        std::vector<std::string> leftBehind;                 // still in the former folder
    } cases[] = {
        {"only the former folder",
         {{"voc.sqlite", "old db"}, {"levels.json", "[1]"}, {"A1b2.jpg", "photo"}},
         {},
         {{"voc.sqlite", "old db"}, {"levels.json", "[1]"}, {"A1b2.jpg", "photo"}},
         {}},
        {"beside ./run's server database",
         {{"voc.sqlite", "old db"}, {"playerinfo.json", "{}"}},
         {{"ranking.sqlite", "server"}},
         {{"voc.sqlite", "old db"}, {"playerinfo.json", "{}"}, {"ranking.sqlite", "server"}},
         {}},
        {"a name in both",
         {{"voc.sqlite", "old db"}, {"levels.json", "[1]"}},
         {{"voc.sqlite", "new db"}},
         {{"voc.sqlite", "new db"}, {"levels.json", "[1]"}},
         {"voc.sqlite"}},
        {"no former folder", {}, {{"voc.sqlite", "new db"}}, {{"voc.sqlite", "new db"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = dir / "data", former = data / "Quindle/Quindle", docs = data / "quindle";
        for (const auto& [name, text] : c.former) {
            fs::create_directories(former);
            std::ofstream(former / name) << text;
        }
        for (const auto& [name, text] : c.present) {
            fs::create_directories(docs);
            std::ofstream(docs / name) << text;
        }
        Environment env(Vars{{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", data.string()}});
        SystemInfo info = queryDefaults();
        EXPECT_EQ(info.documentsDir, docs.string());
        std::map<std::string, std::string> found;
        for (const auto& e : fs::directory_iterator(docs)) {
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            found[e.path().filename().string()] = text.str();
        }
        EXPECT_EQ(found, c.after);
        std::vector<std::string> left;
        if (fs::exists(former))
            for (const auto& e : fs::directory_iterator(former)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, c.leftBehind);
        EXPECT_EQ(fs::exists(data / "Quindle"), !c.leftBehind.empty()) << "an emptied former folder goes";
        const auto console = log.drain()["console"];
        EXPECT_EQ(console.empty(), c.former.empty()) << console.dump();
        fs::remove_all(dir);
    }
}

TEST(ResourceFolder, BesideTheProgramThenTheSystemDataFolders) {
    const fs::path dir = fs::temp_directory_path() / ("quindle-resources-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto makeResources = [&](const fs::path& at) {
        fs::create_directories(at);
        std::ofstream(at / "manifest.txt") << "# resources\n";
    };
    const std::string program = (dir / "prefix/bin").string();
    const std::string beside = (dir / "prefix/share/quindle").string();
    const std::string system1 = (dir / "sys1").string(), system2 = (dir / "sys2").string();
    Environment env(Vars{{"XDG_DATA_DIRS", system1 + ":relative:" + system2 + "/"}});

    std::vector<std::string> looked;
    EXPECT_EQ(findResourceFolder(program, "../share/quindle", "quindle", "manifest.txt", &looked), "");
    EXPECT_EQ(looked, (std::vector<std::string>{beside, system1 + "/quindle", system2 + "/quindle"}));

    fs::create_directories(system1 + "/quindle");  // a folder of that name without resources
    makeResources(system2 + "/quindle");
    EXPECT_EQ(findResourceFolder(program, "../share/quindle", "quindle", "manifest.txt"), system2 + "/quindle");
    makeResources(beside);
    EXPECT_EQ(findResourceFolder(program, "../share/quindle", "quindle", "manifest.txt"), beside);
    EXPECT_EQ(findResourceFolder("", "../share/quindle", "quindle", "manifest.txt"), system2 + "/quindle")
        << "an unknown program folder skips to the system folders";
    fs::remove_all(dir);
}

TEST_F(SystemQuery, NoResourceFolderLeavesItEmptyAndSaysWhereItLooked) {
    Environment env(Vars{{"HOME", (dir / "home").string()}, {"XDG_DATA_DIRS", (dir / "none").string()}});
    SystemOverrides o;
    o.documentsDir = (dir / "docs").string();
    SystemInfo info = querySystem(o, AppFolders{"quindle-nowhere", "../share/quindle-nowhere", "manifest.txt", {}});
    EXPECT_EQ(info.resourceDir, "");
    const auto console = log.drain()["console"];
    ASSERT_EQ(console.size(), 1u) << console.dump();
    EXPECT_NE(console[0].get<std::string>().find((dir / "none/quindle-nowhere").string()), std::string::npos)
        << console[0];
}

TEST(RecordingAlert, RecordsTheNativeAlert) {
    VirtualClock clock;
    EventLog log;
    auto alert = makeRecordingAlert(clock, log);
    clock.set(1234);
    alert->show("Vellomi", "This device does not have a camera.", {"OK"});
    EXPECT_EQ(log.drain()["alerts"], (nlohmann::json{{{"kind", "native"},
                                                      {"title", "Vellomi"},
                                                      {"message", "This device does not have a camera."},
                                                      {"buttons", {"OK"}},
                                                      {"t", 1234}}}));
}

}  // namespace
