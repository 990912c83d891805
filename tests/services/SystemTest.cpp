// Locale parsing and the system query, with the environment set per case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "core/Clock.h"
#include "core/Console.h"
#include "core/EventLog.h"
#include "system/NativeAlert.h"
#include "system/System.h"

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

// Sets the locale variables for one case and puts the old ones back.
class Environment {
public:
    explicit Environment(const Vars& vars) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "XDG_DATA_HOME"}) {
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
    // Every query gets a documents folder of its own so none touches the real per-user folder.
    SystemInfo query(SystemOverrides o) {
        if (!o.documentsDir) o.documentsDir = (dir / "docs").string();
        return querySystem(o, "/built/assets");
    }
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

TEST_F(SystemQuery, DefaultDocumentsFolderIsThePerUserFolderAndExists) {
    Environment env(Vars{{"LANG", "en_US"}, {"XDG_DATA_HOME", (dir / "xdg").string()}});
    SystemInfo info = querySystem({}, "/built/assets");
    EXPECT_EQ(info.documentsDir.rfind((dir / "xdg").string(), 0), 0u) << info.documentsDir;
    EXPECT_NE(info.documentsDir.back(), '/');
    EXPECT_TRUE(fs::is_directory(info.documentsDir));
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
