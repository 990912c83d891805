// The player profile as a user meets it: the record shown, the edits (digits only in the age, an
// emptied field restored), Save's database writes and request, the photo, and leaving unsaved.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/camera/Camera.h"
#include "engine/core/Base64.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"
#include "model/Translations.h"
#include "net/RankingRequests.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"
#include "tests/support/HttpStub.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kAssets = QUINDLE_ASSETS;

// A documents folder whose player is registered as `id`, so the menu sends nothing on its own.
std::string playerDocs(const std::string& gender, const std::string& id = "P1") {
    std::string docs = qtest::makeTempDir("quindle-profile");
    qtest::execDb(docs + "/voc.sqlite",
                  "CREATE TABLE playerinfo (id INTEGER PRIMARY KEY, name TEXT, age TEXT, gender TEXT, connected TEXT,"
                  " player_id TEXT, withphoto TEXT);"
                  "INSERT INTO playerinfo VALUES (1, 'Mia', '8', '" +
                      gender + "', 'TRUE', '" + id + "', 'FALSE');");
    return docs;
}

json row1(const std::string& docs) {
    return qtest::queryDb(docs + "/voc.sqlite", "SELECT * FROM playerinfo WHERE id = 1")[0];
}

struct Profile {
    explicit Profile(qtest::AppOptions o) : app(std::move(o)) {
        app.tapName("player");
        app.advance(200);
        EXPECT_EQ(app.scene(), "scr_players");
        app.events();
    }
    json field(const char* name) { return app.find("name", name); }
    json sw(const char* value) { return app.find("name", value); }
    json record() { return app.state()["myapp"]["playerinfo"]; }
    void tapAway() { app.ok({{"op", "tap"}, {"x", 160}, {"y", 300}}); }
    qtest::App app;
};

qtest::AppOptions at(const std::string& docs) {
    qtest::AppOptions o;
    o.documents = docs;
    o.locale = "zh_TW";
    return o;
}

TEST(ProfileScreen, ShowsTheRecordAndTheGenderSwitches) {
    const std::pair<const char*, bool> cases[] = {{"M", true}, {"F", false}, {"", false}, {"X", false}};
    for (auto [gender, male] : cases) {
        SCOPED_TRACE(std::string("gender ") + gender);
        std::string docs = playerDocs(gender);
        {
            Profile p(at(docs));
            EXPECT_EQ(p.field("name")["text"], "Mia");
            EXPECT_EQ(p.field("age")["text"], "8");
            EXPECT_EQ(p.sw("M")["on"], male);
            EXPECT_EQ(p.sw("F")["on"], !male);
            EXPECT_EQ(p.record()["gender"], gender);                      // shown, not changed
            EXPECT_FALSE(p.app.find("image", "images/1.jpg").is_null());  // no photo yet
            EXPECT_FALSE(p.app.find("text", "年齡").is_null());
            EXPECT_FALSE(p.app.find("text", "性別").is_null());
        }
        fs::remove_all(docs);
    }
}

TEST(ProfileScreen, TheLabelsFitInEveryLanguageOnEveryArea) {
    const char* const languages[] = {"en", "zh-Hant", "zh-Hans", "ko", "ja", "es",    "fr",
                                     "de", "no",      "it",      "ru", "pt", "zh-TW", "zh-CN"};
    const std::pair<const char*, int> areas[] = {{"iPhone", 1136}, {"iPad", 1024}};  // 320 and 360 wide
    for (auto [model, screenH] : areas)
        for (const char* lang : languages) {
            SCOPED_TRACE(std::string(model) + " " + lang);
            qtest::AppOptions o;
            o.platform = "ios";
            o.model = model;
            o.screenW = 768;
            o.screenH = screenH;
            o.language = lang;
            Profile p(o);
            json age = p.field("age"), male = p.sw("M");
            const std::pair<const char*, float> labels[] = {
                {"age_label", age["x"].get<float>() - age["w"].get<float>() / 2},
                {"gender_label", male["x"].get<float>() - male["w"].get<float>() / 2}};
            for (auto [name, rightLimit] : labels) {
                json label = p.app.find("name", name);
                ASSERT_FALSE(label.is_null()) << name;
                EXPECT_EQ(label["text"],
                          quindle::translations(name == std::string("age_label") ? "Age" : "Gender", lang));
                const float left = label["x"].get<float>() - label["w"].get<float>() / 2;
                EXPECT_GE(left, 0) << name << " " << label.dump();
                EXPECT_LE(left + label["w"].get<float>(), rightLimit) << name << " " << label.dump();
            }
        }
}

// The field of that name among the screen's objects.
const eng::TextField* findField(eng::Group& g, const std::string& name) {
    for (size_t i = 0; i < g.numChildren(); ++i) {
        eng::Object* o = g.child(i);
        if (o->role == "field" && o->name == name) return static_cast<const eng::TextField*>(o);
        if (o->kind() == eng::Kind::Group)
            if (auto* f = findField(*static_cast<eng::Group*>(o), name)) return f;
    }
    return nullptr;
}

TEST(ProfileScreen, ALongNameStaysInsideTheFieldAndTheCursorInView) {
    Profile p(qtest::AppOptions{});
    const std::string typed = "Maximiliana Wilhelmina von Hohenzollern-Sigmaringen";
    p.app.tapName("name");
    p.app.ok({{"op", "key"}, {"key", "backspace"}, {"repeat", 6}});
    for (size_t i = 0; i < typed.size(); i += 7) {
        p.app.ok({{"op", "text"}, {"text", typed.substr(i, 7)}});
        json edit = p.app.find("name", "name");  // the edit box's text lies above the field
        ASSERT_EQ(edit["layer"], "gui");
        const std::string shown = edit["text"];
        const std::string sofar = typed.substr(0, std::min(typed.size(), i + 7));
        // The newest characters and the cursor show; the text stays inside the 290-wide box.
        EXPECT_EQ(shown.back(), '|');
        const std::string tail = sofar.substr(sofar.size() - std::min<size_t>(4, sofar.size()));
        EXPECT_EQ(shown.substr(shown.size() - 1 - tail.size(), tail.size()), tail) << shown;
        EXPECT_LE(edit["x"].get<float>() + edit["w"].get<float>() / 2, 320 - 15 - 8) << shown;
    }
    EXPECT_EQ(p.record()["name"], typed);
    p.tapAway();
    json field = p.field("name");
    EXPECT_EQ(field["text"], typed);  // the whole name is kept; the box shows its head
    const eng::TextField* f = findField(p.app.engine->stage().root(), "name");
    ASSERT_NE(f, nullptr);
    const std::string head = f->shown().text();
    EXPECT_EQ(head.rfind("Maxim", 0), 0u) << head;
    EXPECT_EQ(head.substr(head.size() - 3), "\u2026");
    EXPECT_LE(f->shown().width(), field["w"].get<float>() - 12);
}

TEST(ProfileScreen, TheAgeTakesDigitsOnlyAndAnEmptiedFieldGetsItsTextBack) {
    std::string docs = playerDocs("M");
    Profile p(at(docs));
    p.app.tapName("age");
    p.app.ok({{"op", "key"}, {"key", "backspace"}});
    p.app.ok({{"op", "text"}, {"text", "1a2"}});
    EXPECT_EQ(p.record()["age"], "12");
    // The prompt, in the interface language, for the desktop's keyboard.
    EXPECT_FALSE(p.app.find("text", "按 Enter 來完成文字輸入").is_null());
    p.tapAway();
    EXPECT_EQ(p.field("age")["text"], "12");

    p.app.tapName("name");
    p.app.ok({{"op", "key"}, {"key", "backspace"}, {"repeat", 10}});
    EXPECT_EQ(p.record()["name"], "");  // every change reaches the record at once
    // The tap that ends the editing lands where Save is, and does nothing else.
    json save = p.app.find("name", "save");
    p.app.ok({{"op", "tap"}, {"x", save["x"]}, {"y", save["y"]}});
    EXPECT_EQ(p.field("name")["text"], "Mia");
    EXPECT_EQ(p.record()["name"], "Mia");
    EXPECT_TRUE(p.app.events()["alerts"].empty());
    EXPECT_EQ(row1(docs)["age"], "8");  // nothing stored before Save
    fs::remove_all(docs);
}

TEST(ProfileScreen, SaveWritesTheRowSendsTheProfileAndSaysSaved) {
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        qtest::HttpStub stub([](const std::string&, const std::string&) { return qtest::StubAnswer{200, ""}; });
        std::string docs = playerDocs("M");
        qtest::AppOptions o = at(docs);
        if (online) o.server = stub.base();
        {
            Profile p(o);
            p.app.tapName("F");
            EXPECT_EQ(p.record()["gender"], "F");
            p.app.tapName("name");
            p.app.ok({{"op", "key"}, {"key", "backspace"}, {"repeat", 3}});
            const std::string name = "Zoë+&=";
            p.app.ok({{"op", "text"}, {"text", name}});
            p.tapAway();
            p.app.tapName("age");
            p.app.ok({{"op", "text"}, {"text", "9"}});
            p.tapAway();
            p.app.tapName("save");
            json first = p.app.events();  // at once, before any answer
            json alerts = first["alerts"];
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]["kind"], "box");
            EXPECT_EQ(alerts[0]["title"], "Quindle");
            // In the device's language (Taiwan's here), as every text of the box.
            EXPECT_EQ(alerts[0]["message"], "已儲存！");
            EXPECT_EQ(alerts[0]["buttons"], json::array({"好"}));
            json row = row1(docs);
            EXPECT_EQ(row["name"], name);
            EXPECT_EQ(row["gender"], "F");
            EXPECT_EQ(row["age"], "89");
            p.app.settle();
            p.app.advance(20);
            json ev = p.app.events();
            const std::string query = "?flag=2&playername=" + quindle::net::encodeValue(eng::base64Encode(name)) +
                                      "&country=VFc%3D&gender=F&id=P1&age=89";
            ASSERT_EQ(first["requests"].size(), 1u);
            EXPECT_EQ(first["requests"][0], o.server + "quindle/player_insert.php" + query);
            if (online) {
                EXPECT_EQ(stub.seen(), std::vector<std::string>{"/quindle/player_insert.php" + query});
            }
            if (online) {
                EXPECT_EQ(ev["console"], json::array({"update success!"}));
            } else {
                ASSERT_EQ(ev["console"].size(), 2u);
                EXPECT_EQ(ev["console"][0], "Network error!");
                const std::string why = ev["console"][1];
                EXPECT_EQ(
                    why.rfind("ranking server: no answer from " + o.server + "quindle/player_insert.php" + query + ": ",
                              0),
                    0u)
                    << why;
            }
            p.app.tapName("好");
            EXPECT_EQ(p.app.find("text", "已儲存！"), json());
        }
        fs::remove_all(docs);
    }
}

// A save says "Saved !" only when row 1 holds the profile: a missing row is created, and a write
// that fails says so in the interface's language and keeps the typed values on screen.
TEST(ProfileScreen, SaveSaysSavedOnlyWhenTheRowHoldsTheProfile) {
    struct Case {
        const char* name;
        const char* sql;  // run on the player database before the start
        const char* message;
        bool stored;
    };
    const Case cases[] = {
        {"no row 1", "DELETE FROM playerinfo", "已儲存！", true},
        {"a write that fails",
         "CREATE TRIGGER no_update BEFORE UPDATE ON playerinfo BEGIN SELECT RAISE(ABORT, 'read-only'); END;",
         "無法儲存！", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string docs = playerDocs("M");
        qtest::execDb(docs + "/voc.sqlite", c.sql);
        {
            Profile p(at(docs));
            p.app.tapName("name");
            p.app.ok({{"op", "key"}, {"key", "backspace"}, {"repeat", 20}});
            p.app.ok({{"op", "text"}, {"text", "Ivo"}});
            p.tapAway();
            p.app.tapName("save");
            json alerts = p.app.events()["alerts"];
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]["message"], c.message);
            EXPECT_EQ(p.field("name")["text"], "Ivo");
            const json rows = qtest::queryDb(docs + "/voc.sqlite", "SELECT * FROM playerinfo WHERE id = 1");
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0]["name"], c.stored ? "Ivo" : "Mia");
        }
        fs::remove_all(docs);
    }
}

// What the ranking server would refuse is said on the screen, by field, in the player's language,
// and neither stored nor sent; "update success!" only for a profile the server took.
TEST(ProfileScreen, AProfileTheServerWouldRefuseIsToldByFieldAndNeitherKeptNorSent) {
    struct Case {
        const char* what;
        std::string age, name;
        const char* message;  // empty: saved
        int status;           // the server's answer
        const char* console;
    } cases[] = {
        {"an impossible age", "12345", "Mia", "年齡：請輸入 0 到 130 的數字", 0, ""},
        {"just too old", "131", "Mia", "年齡：請輸入 0 到 130 的數字", 0, ""},
        {"a name over 64 bytes", "9", std::string(63, 'x') + "\xc3\xa9", "姓名：太長了", 0, ""},  // 64 letters
        {"the oldest age", "130", "Mia", "", 200, "update success!"},
        {"refused all the same", "0", "Mia", "", 400, "ranking server: the profile was refused (400)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = c.status;
        qtest::HttpStub stub([&](const std::string&, const std::string&) { return qtest::StubAnswer{status, ""}; });
        std::string docs = playerDocs("M");
        qtest::execDb(docs + "/voc.sqlite", "UPDATE playerinfo SET age = '" + c.age + "', name = '" + c.name + "'");
        qtest::AppOptions o = at(docs);
        o.server = stub.base();
        {
            Profile p(o);
            p.app.tapName("F");
            p.app.tapName("save");
            json ev = p.app.events();
            ASSERT_EQ(ev["alerts"].size(), 1u);
            p.app.settle();
            p.app.advance(20);
            json later = p.app.events();
            if (*c.message) {
                EXPECT_EQ(ev["alerts"][0]["message"], c.message);
                EXPECT_TRUE(ev["requests"].empty());
                EXPECT_TRUE(stub.seen().empty());
                EXPECT_EQ(row1(docs)["gender"], "M");  // nothing kept
            } else {
                EXPECT_EQ(ev["alerts"][0]["message"], quindle::translations("Saved !", "zh-Hant"));
                EXPECT_EQ(stub.seen().size(), 1u);
                EXPECT_EQ(later["console"], json::array({c.console}));
            }
        }
        fs::remove_all(docs);
    }
}

// A phone says it in its own dialog; the desktop in the app's message box, in the window.
TEST(ProfileScreen, WithoutACameraTheButtonOnlyShowsTheAlert) {
    const struct {
        const char *platform, *kind, *title, *message;
    } cases[] = {{"android", "native", "Vellomi", "This device does not have a camera."},
                 // The app's own box speaks the interface's language (Taiwan's here).
                 {"desktop", "box", "Quindle", "此裝置沒有相機。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        std::string docs = playerDocs("M");
        {
            qtest::AppOptions o = at(docs);
            o.platform = c.platform;
            Profile p(o);
            p.app.tapName("camera");
            p.app.advance(50);
            json ev = p.app.events();
            ASSERT_EQ(ev["alerts"].size(), 1u);
            EXPECT_EQ(ev["alerts"][0]["kind"], c.kind);
            EXPECT_EQ(ev["alerts"][0]["title"], c.title);
            EXPECT_EQ(ev["alerts"][0]["message"], c.message);
            EXPECT_EQ(row1(docs)["withphoto"], "FALSE");
            EXPECT_FALSE(fs::exists(docs + "/P1.jpg"));
        }
        fs::remove_all(docs);
    }
}

TEST(ProfileScreen, APhotoIsShownAtOnceStoredAndShownAgainNextTime) {
    std::string docs = playerDocs("M");
    qtest::AppOptions o = at(docs);
    o.camera = kAssets + "/images/1@2x.jpg";
    {
        Profile p(o);
        p.app.tapName("camera");
        p.app.advance(50);
        EXPECT_EQ(qtest::readFile(docs + "/P1.jpg"), qtest::readFile(o.camera));
        json photo = p.app.find("image", "P1.jpg");
        ASSERT_FALSE(photo.is_null());
        EXPECT_EQ(photo["layer"], "scr_players.photo_layer");
        EXPECT_NEAR(float(photo["w"]), 80, 0.01);
        EXPECT_EQ(row1(docs)["withphoto"], "TRUE");

        p.app.tapName("home");
        p.app.advance(200);
        EXPECT_EQ(p.app.scene(), "scr_main");
        EXPECT_EQ(p.app.find("image", "P1.jpg"), json());  // the photo layer went with the screen
        p.app.tapName("player");
        p.app.advance(200);
        photo = p.app.find("image", "P1.jpg");
        ASSERT_FALSE(photo.is_null());
        EXPECT_EQ(photo["layer"], "scr_players");
    }
    fs::remove_all(docs);
}

TEST(ProfileScreen, AnIdThatIsNoPlainTokenNeverNamesAFile) {
    for (const char* id : {"", "../../evil", "a b"}) {
        SCOPED_TRACE(id);
        std::string docs = playerDocs("M", id);
        qtest::AppOptions o = at(docs);
        o.camera = kAssets + "/images/1.jpg";
        qtest::writeFile(docs + "/.jpg", "not a photo");
        {
            Profile p(o);
            EXPECT_FALSE(p.app.find("image", "images/1.jpg").is_null());
            p.app.tapName("camera");
            p.app.advance(50);
            EXPECT_EQ(row1(docs)["withphoto"], "FALSE");
            EXPECT_EQ(qtest::readFile(docs + "/.jpg"), "not a photo");
        }
        // Where "../../evil" + ".jpg" would have landed.
        EXPECT_FALSE(fs::exists(fs::path(docs) / "../../evil.jpg"));
        EXPECT_FALSE(fs::exists(fs::path(docs) / "a b.jpg"));
        fs::remove_all(docs);
    }
}

TEST(ProfileScreen, LeavingUnsavedBringsBackTheStoredRecord) {
    std::string docs = playerDocs("M");
    {
        Profile p(at(docs));
        p.app.tapName("F");
        p.app.tapName("name");
        p.app.ok({{"op", "text"}, {"text", "xyz"}});
        p.tapAway();
        p.app.tapName("home");
        p.app.advance(200);
        EXPECT_EQ(p.app.scene(), "scr_main");
        EXPECT_EQ(p.app.engine->director().find("scr_players"), nullptr);
        json tree = p.app.ok({{"op", "tree"}})["objects"];
        for (auto& o : tree) EXPECT_NE(o["kind"], "field");
        p.app.tapName("player");
        p.app.advance(200);
        EXPECT_EQ(p.field("name")["text"], "Mia");
        EXPECT_EQ(p.sw("M")["on"], true);
    }
    fs::remove_all(docs);
}

}  // namespace

namespace {

// A webcam that sees a changing gradient and whose shutter saves a real JPEG.
class FakeWebcam final : public eng::Camera {
public:
    bool available() const override { return true; }
    bool hasPreview() const override { return true; }
    void capture(const std::string& path, std::function<void(bool)> done) override {
        ++captures;
        qtest::writeFile(path, qtest::readFile(kAssets + "/images/1.jpg"));
        pending.push_back(std::move(done));
    }
    void poll() override {
        auto due = std::move(pending);
        pending.clear();
        for (auto& d : due) d(true);
    }
    void setPreview(bool on) override { previewing = on; }
    bool latestFrame(std::vector<uint8_t>& rgb, int& w, int& h) override {
        if (!previewing) return false;
        w = 64;
        h = 48;
        rgb.assign(size_t(w * h * 3), uint8_t(frames++ * 10));
        return true;
    }
    int captures = 0, frames = 0;
    bool previewing = false;
    std::vector<std::function<void(bool)>> pending;
};

TEST(ProfileScreen, AWebcamShowsALivePreviewUntilShutterOrCancel) {
    std::string docs = playerDocs("M");
    FakeWebcam* cam = nullptr;
    qtest::AppOptions o = at(docs);
    o.makeCamera = [&cam] {
        auto c = std::make_unique<FakeWebcam>();
        cam = c.get();
        return c;
    };
    {
        Profile p(o);
        p.app.tapName("camera");
        p.app.advance(350);
        EXPECT_TRUE(cam->previewing);
        EXPECT_GE(cam->frames, 3);
        json frame = p.app.find("name", "camera_preview");
        ASSERT_FALSE(frame.is_null());
        EXPECT_EQ(frame["image"], "camera_preview.bmp");
        EXPECT_NEAR(float(frame["w"]) / float(frame["h"]), 64.0f / 48.0f, 0.01);
        p.app.tapName("name");  // the preview covers the screen: nothing below takes the tap
        EXPECT_FALSE(p.app.engine->gui().editing());

        p.app.tapName("cancel");
        p.app.advance(200);
        EXPECT_FALSE(cam->previewing);
        EXPECT_EQ(cam->captures, 0);
        EXPECT_TRUE(p.app.find("name", "camera_preview").is_null());
        EXPECT_FALSE(fs::exists(docs + "/P1.jpg"));
        EXPECT_FALSE(fs::exists(docs + "/camera_preview.bmp"));
        EXPECT_EQ(row1(docs)["withphoto"], "FALSE");

        p.app.tapName("camera");
        p.app.advance(150);
        p.app.tapName("shutter");
        p.app.advance(50);
        EXPECT_EQ(cam->captures, 1);
        EXPECT_FALSE(cam->previewing);
        EXPECT_EQ(p.app.find("image", "P1.jpg")["layer"], "scr_players.photo_layer");
        EXPECT_EQ(row1(docs)["withphoto"], "TRUE");

        // Leaving with the preview open closes it.
        p.app.tapName("camera");
        p.app.advance(150);
        p.app.goTo("scr_main");
        EXPECT_FALSE(cam->previewing);
        const int frames = cam->frames;
        p.app.advance(500);
        EXPECT_EQ(cam->frames, frames);
    }
    fs::remove_all(docs);
}

}  // namespace
