// The sign check screen as a learner meets it: the camera button of the card, shown only with a
// camera; the app's own sign pictures over a room, played as the live camera, accepted as their
// sign with the good sound or given the look-alike's correction with its finger lit; the round
// of letters and words; leaving mid-look stops every thread and nothing is ever written.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "engine/camera/PlaybackCamera.h"
#include "model/History.h"
#include "model/Model.h"
#include "tests/app/AppFixture.h"
#include "tests/signcheck/Pictures.h"
#include "tests/support/DriverProcess.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A folder of camera frames: the sign's picture over a room, a few frames of it.
std::string framesOf(const std::string& sign) {
    const std::string dir = qtest::makeTempDir("signcheck-frames");
    signcheck::test::Frame f = signcheck::test::signFrame(sign, 640, 480);
    EXPECT_FALSE(f.rgb.empty()) << sign;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(f.rgb.data(), f.w, f.h, 24, f.w * 3, SDL_PIXELFORMAT_RGB24);
    for (int i = 0; i < 3; ++i) IMG_SavePNG(s, (dir + "/frame" + std::to_string(i) + ".png").c_str());
    SDL_FreeSurface(s);
    return dir;
}

// The app with those frames as its webcam (frames all alike, so the playback's clock is moot).
qtest::AppOptions withCamera(const std::string& frames) {
    qtest::AppOptions o;
    o.date = "2024-05-10T16:30";
    o.makeCamera = [frames] {
        static eng::VirtualClock still;
        std::string error;
        auto cam = eng::makePlaybackCamera(frames, still, error);
        EXPECT_TRUE(cam) << error;
        return cam;
    };
    return o;
}

// A webcam that sees whichever sign the test holds up: the sign's picture over a room.
class SignCamera final : public eng::Camera {
public:
    bool available() const override { return true; }
    bool hasPreview() const override { return true; }
    void capture(const std::string&, std::function<void(bool)> done) override { done(false); }
    bool latestFrame(std::vector<uint8_t>& rgb, int& w, int& h) override {
        rgb = frame_.rgb, w = frame_.w, h = frame_.h;
        return !rgb.empty();
    }
    void show(const std::string& sign) { frame_ = signcheck::test::signFrame(sign, 640, 480); }

private:
    signcheck::test::Frame frame_ = signcheck::test::signFrame("b", 640, 480);
};

void openCard(qtest::App& app, const std::string& list, const std::string& sign) {
    app.tapName(list);
    app.advance(300);
    app.tapName("tile_" + sign);
    app.advance(300);
    app.events();
}

// The card's "now you try".
void openCheck(qtest::App& app, const std::string& list, const std::string& sign) {
    openCard(app, list, sign);
    app.tapName("try_sign");
    app.advance(200);
}

// A round, reached from a card's check.
void openRound(qtest::App& app) {
    openCheck(app, "letters", "b");
    app.tapName("more_signs");
    app.advance(300);
}

json checkState(qtest::App& app) { return app.state()["scene_state"]; }

// Moves the clock on in small steps until the screen's state satisfies `done`, giving the
// watcher's thread real time to look; false after a minute of real time.
bool advanceUntil(qtest::App& app, const std::function<bool(const json&)>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (done(checkState(app))) return true;
        app.advance(50);
    }
    return false;
}

std::vector<std::string> sounds(qtest::App& app) {
    std::vector<std::string> out;
    const json events = app.events();
    for (auto& s : events["sounds"]) out.push_back(s["file"]);
    return out;
}

json history(qtest::App& app) {
    quindle::appModel().history->flush();
    return qtest::queryDb(app.documents + "/voc.sqlite",
                          "SELECT mode, asked, answered, correct FROM answer_history ORDER BY id");
}

// What the screen tells the learner, its lines joined.
std::string message(qtest::App& app) {
    std::string out;
    const json tree = app.ok({{"op", "tree"}});
    for (auto& o : tree["objects"])
        if (o.value("name", "") == "check_message") out += (out.empty() ? "" : " ") + o["text"].get<std::string>();
    return out;
}

// The ids of the process's threads.
std::set<std::string> threads() {
    std::set<std::string> out;
    for (auto& t : fs::directory_iterator("/proc/self/task")) out.insert(t.path().filename().string());
    return out;
}

// How often each of the screen's canvases has been painted, once the frame is drawn.
std::pair<uint64_t, uint64_t> paintings(qtest::App& app) {
    const std::string shot = app.documents + "/../signcheck-painted.png";
    app.ok({{"op", "screenshot"}, {"path", shot}});
    fs::remove(shot);
    return {app.find("name", "camera_picture")["version"], app.find("name", "sign_hand_marks")["version"]};
}

// Every file under the folder with its size.
std::set<std::pair<std::string, uintmax_t>> filesIn(const std::string& dir) {
    std::set<std::pair<std::string, uintmax_t>> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.insert({fs::relative(e.path(), dir).string(), e.file_size()});
    return out;
}

TEST(SignCheckScreen, TheCardOffersNowYouTryOnlyWithACameraThatWatches) {
    {
        qtest::App app;  // no camera
        openCard(app, "letters", "b");
        EXPECT_TRUE(app.find("name", "try_sign").is_null());
        EXPECT_TRUE(app.find("name", "card_picture").is_object());
    }
    {
        qtest::AppOptions o;
        o.camera = std::string(QUINDLE_ASSETS) + "/images/1.jpg";  // a camera that only takes photos
        qtest::App app(o);
        openCard(app, "letters", "b");
        EXPECT_TRUE(app.find("name", "try_sign").is_null());
    }
    // Through the program itself, with --camera a folder of frames.
    const std::string frames = framesOf("b");
    for (const char* locale : {"en_US", "zh_TW"}) {
        qtest::DriverProcess app({"--camera", frames, "--locale", locale});
        app.tapName("letters");
        app.advance(300);
        app.tapName("tile_b");
        app.advance(300);
        ASSERT_TRUE(app.has({{"name", "try_sign"}}));
        EXPECT_EQ(app.findAll({{"name", "try_sign_label"}})[0]["text"],
                  std::string(locale) == "en_US" ? "Now you try" : "換你試試");
    }
    fs::remove_all(frames);
}

TEST(SignCheckScreen, ARightSignIsAcceptedWithTheGoodSoundAndBackReturnsToTheCard) {
    const std::string frames = framesOf("b");
    qtest::App app(withCamera(frames));
    openCheck(app, "letters", "b");
    ASSERT_EQ(app.scene(), "scr_sign_check");
    json s = checkState(app);
    EXPECT_EQ(s["mode"], "card");
    EXPECT_EQ(s["asked"], "b");
    EXPECT_TRUE(app.find("name", "camera_picture").is_object());
    EXPECT_TRUE(app.find("name", "sign_hand").is_object());

    ASSERT_TRUE(advanceUntil(app, [](const json& s) { return s["status"] == "well_done"; })) << checkState(app).dump();
    s = checkState(app);
    EXPECT_EQ(s["accepted_count"], 1);
    EXPECT_GE(s["looks"].get<int>(), 1);
    const auto played = sounds(app);
    EXPECT_EQ(std::count(played.begin(), played.end(), "music/claphand.mp3"), 1);
    EXPECT_EQ(history(app), json::parse(R"([{"mode":"signcheck","asked":"b","answered":"b","correct":1}])"));
    EXPECT_EQ(message(app), "Well done!");

    // Held on, it is not accepted again; the same picture, nothing lit, the ring full: the
    // canvases are not painted again however often the hand is looked at.
    const auto painted = paintings(app);
    const int looks = checkState(app)["looks"];
    app.advance(2000);
    ASSERT_TRUE(advanceUntil(app, [&](const json& now) { return now["looks"].get<int>() > looks + 2; }));
    EXPECT_EQ(checkState(app)["accepted_count"], 1);
    EXPECT_EQ(paintings(app), painted);

    app.tapName("back");
    app.advance(300);
    EXPECT_EQ(app.scene(), "scr_quindle_content");
    EXPECT_EQ(app.state()["myapp"]["image_no"], 2);
    fs::remove_all(frames);
}

TEST(SignCheckScreen, ALookAlikeIsToldWhatToFixWithTheFingerLit) {
    // The picture of one sign shown while its look-alike is asked.
    struct Case {
        const char *shown, *asked, *list, *fix, *text;
        std::vector<std::string> lit;
    } cases[] = {
        {"4",
         "b",
         "letters",
         "fix_together",
         "Hold your fingers close together.",
         {"finger_first", "finger_middle", "finger_ring", "finger_pinky"}},
        {"v", "3", "numbers", "fix_thumb_out", "Hold your thumb out, away from your fingers.", {"finger_thumb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::string frames = framesOf(c.shown);
        qtest::App app(withCamera(frames));
        openCheck(app, c.list, c.asked);
        ASSERT_TRUE(advanceUntil(app, [](const json& s) { return s["looks"].get<int>() > 0; }));
        app.advance(1000);
        json s = checkState(app);
        EXPECT_EQ(s["status"], c.fix);
        EXPECT_EQ(s["lit"], json(c.lit));
        EXPECT_EQ(s["accepted_count"], 0);
        EXPECT_EQ(message(app), c.text);
        EXPECT_TRUE(history(app).empty());
        // The lit fingers follow the learner's hand from look to look; the sign's stay put.
        const auto painted = paintings(app);
        ASSERT_TRUE(advanceUntil(app, [&](const json& now) { return now["looks"] > s["looks"]; }));
        const auto now = paintings(app);
        EXPECT_GT(now.first, painted.first);
        EXPECT_EQ(now.second, painted.second);
        fs::remove_all(frames);
    }
}

TEST(SignCheckScreen, LeavingMidLookStopsEveryThreadAndNothingIsWritten) {
    const std::string frames = framesOf("c");
    qtest::App app(withCamera(frames));
    openCard(app, "letters", "c");
    // The card's hand painted once, so the hand renderer's own threads are there already.
    app.ok({{"op", "screenshot"}, {"path", app.documents + "/../signcheck-card.png"}});
    const auto before = filesIn(app.documents);
    const std::set<std::string> threadsBefore = threads();
    app.tapName("try_sign");
    app.advance(200);
    ASSERT_TRUE(advanceUntil(app, [](const json& s) { return s["looks"].get<int>() > 0; }));
    std::set<std::string> started;
    for (const std::string& t : threads())
        if (!threadsBefore.count(t)) started.insert(t);
    EXPECT_FALSE(started.empty()) << "the watcher's thread";
    app.advance(50);
    app.tapName("back");  // a look may be under way
    app.advance(300);
    EXPECT_EQ(app.scene(), "scr_quindle_content");
    for (const std::string& t : threads()) EXPECT_FALSE(started.count(t)) << "thread " << t << " still runs";
    EXPECT_EQ(filesIn(app.documents), before);
    fs::remove(app.documents + "/../signcheck-card.png");
    fs::remove_all(frames);
}

TEST(SignCheckScreen, TheRoundAsksLettersAndWordsOneAfterAnotherSkipsAndGoesHome) {
    const std::string frames = framesOf("b");
    qtest::App app(withCamera(frames));
    openRound(app);
    ASSERT_EQ(app.scene(), "scr_sign_round");
    ASSERT_TRUE(advanceUntil(app, [](const json& s) { return s["looks"].get<int>() > 0; }));
    app.events();

    // Skipped through: every letter of every item in turn, then the end.
    json asked = json::array();
    int letters = 0;
    for (int i = 0; i < 40 && !checkState(app)["finished"].get<bool>(); ++i) {
        json s = checkState(app);
        if (s["letter_no"] == 0) asked.push_back(s["item"]);
        app.tapName("skip");
        app.advance(20);
        ++letters;
    }
    json s = checkState(app);
    ASSERT_TRUE(s["finished"].get<bool>());
    EXPECT_EQ(asked.size(), 8u);
    int words = 0;
    for (auto& item : asked) words += item.get<std::string>().size() > 1;
    EXPECT_GE(words, 2);
    EXPECT_EQ(s["skipped_count"], letters);
    EXPECT_TRUE(app.find("name", "round_done").is_object());
    // Each skip is an answer: the sign asked and the one the judge takes the hand for.
    json h = history(app);
    ASSERT_EQ(h.size(), size_t(letters));
    for (auto& row : h) {
        EXPECT_EQ(row["mode"], "signcheck");
        EXPECT_EQ(row["answered"], "b") << row.dump();  // what the hand shows
    }

    app.tapName("play_again");
    app.advance(20);
    EXPECT_FALSE(checkState(app)["finished"].get<bool>());
    app.tapName("home");
    app.advance(300);
    EXPECT_EQ(app.scene(), "scr_main");
    fs::remove_all(frames);
}

TEST(SignCheckScreen, EachLetterOfTheRoundSignedRightIsAcceptedWithTheGoodSound) {
    SignCamera* camera = nullptr;
    qtest::AppOptions o;
    o.makeCamera = [&camera] {
        auto c = std::make_unique<SignCamera>();
        camera = c.get();
        return c;
    };
    qtest::App app(o);
    openRound(app);
    ASSERT_EQ(app.scene(), "scr_sign_round");
    ASSERT_TRUE(advanceUntil(app, [](const json& s) { return s["looks"].get<int>() > 0; }));
    app.events();
    // The letters whose pictures the network reads well enough to be accepted are signed, each
    // as it comes; the others are skipped.
    const std::set<std::string> readWell = {"b", "c", "d", "e", "k", "l", "o", "u", "v"};
    int accepted = 0, letters = 0;
    while (!checkState(app)["finished"].get<bool>() && letters < 60) {
        const json s = checkState(app);
        const std::string asked = s["asked"], item = s["item"];
        const int letterNo = s["letter_no"];
        ++letters;
        if (!readWell.count(asked)) {
            app.tapName("skip");
            app.advance(20);
            continue;
        }
        camera->show(asked);
        ASSERT_TRUE(advanceUntil(app, [&](const json& now) { return now["accepted_count"] == accepted + 1; }))
            << asked << " in " << item << ": " << checkState(app).dump();
        ++accepted;
        const auto played = sounds(app);
        EXPECT_EQ(std::count(played.begin(), played.end(), "music/claphand.mp3"), 1) << asked;
        app.advance(1000);  // on to the next letter, of the same word where there is one
        const json next = checkState(app);
        if (letterNo + 1 < int(item.size()) && !next["finished"].get<bool>()) {
            EXPECT_EQ(next["item"], item);
            EXPECT_EQ(next["letter_no"], letterNo + 1);
        }
    }
    EXPECT_GE(accepted, 1);
    EXPECT_EQ(checkState(app)["accepted_count"], accepted);
    json h = history(app);
    EXPECT_EQ(h.size(), size_t(letters));
    int right = 0;
    for (auto& row : h) right += row["correct"].get<int>();
    EXPECT_EQ(right, accepted);
}

}  // namespace
