// The word-reading screen as a player reaches it through the driver: the menu's button, the word
// spelled on the virtual clock, typing it right and wrong, replay, slower, skip, the settings kept
// with the player, no word again before its length's list is used up, the stats rows, and
// nothing left running after leaving in the middle of a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/ui/Gui.h"
#include "hand/Spelling.h"
#include "model/Player.h"
#include "scenes/WordHand.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

using nlohmann::json;

json sceneState(qtest::App& app) { return app.state()["scene_state"]; }

// The menu's button to the screen, and the slide there.
void open(qtest::App& app) {
    app.tapName("words");
    app.advance(200);
    ASSERT_EQ(app.scene(), "scr_words");
}

// Lets the word play to its end.
void watch(qtest::App& app) {
    const json s = sceneState(app);
    app.advance(double(s["duration_ms"]) - double(s["elapsed_ms"]) + 50);
    EXPECT_NE(sceneState(app)["phase"], "playing") << s.dump() << sceneState(app).dump();
}

void type(qtest::App& app, const std::string& text) {
    app.ok({{"op", "text"}, {"text", text}});
    app.ok({{"op", "key"}, {"key", "enter"}});
}

std::vector<std::string> sounds(qtest::App& app) {
    std::vector<std::string> out;
    const json events = app.events();
    for (const json& s : events["sounds"]) out.push_back(s["file"]);
    return out;
}

// Drags the speed slider to a number of letters a second (a tap first ends any typing, as a
// tap anywhere does).
void setSpeed(qtest::App& app, int speed) {
    if (app.engine->gui().editing()) app.ok({{"op", "tap"}, {"x", 5}, {"y", 5}});
    const json track = app.find("name", "speed_slider");
    const float left = float(track["x"]) - float(track["w"]) / 2, y = track["y"];
    const float x = left + float(track["w"]) * float(speed - 1) / 7;
    app.ok({{"op", "touch"}, {"phase", "began"}, {"x", left}, {"y", y}});
    app.ok({{"op", "touch"}, {"phase", "moved"}, {"x", x}, {"y", y}});
    app.ok({{"op", "touch"}, {"phase", "ended"}, {"x", x}, {"y", y}});
}

TEST(WordScreen, TheWordIsSpelledOnTheVirtualClockAtTheChosenSpeed) {
    qtest::App app;
    open(app);
    for (int speed : {1, 3, 8}) {
        SCOPED_TRACE(speed);
        setSpeed(app, speed);
        EXPECT_EQ(sceneState(app)["settings"]["speed"], speed);
        app.tapName("replay");  // a replay plays at the slider's speed
        json s = sceneState(app);
        EXPECT_EQ(s["phase"], "playing");
        EXPECT_EQ(s["rate"], speed);
        const hand::Spelling timeline(s["word"].get<std::string>(), float(speed));
        EXPECT_NEAR(double(s["duration_ms"]), timeline.duration() * 1000, 0.01);
        // Frame by frame the screen shows what the timeline says for the clock's time.
        int frames = 0;
        while (frames < 200 && s["phase"] == "playing") {
            frames += int(app.ok({{"op", "advance"}, {"ms", 7 * 1000.0 / 60}})["frames"]);
            s = sceneState(app);
            if (!s.contains("frame")) break;
            const hand::SpellingFrame f = timeline.at(float(double(s["elapsed_ms"]) / 1000));
            EXPECT_EQ(s["frame"]["sign"], f.pose.sign) << s.dump();
            EXPECT_EQ(s["frame"]["letter"], f.letter);
            EXPECT_NEAR(double(s["elapsed_ms"]), std::min<double>(frames * 1000.0 / 60, timeline.duration() * 1000),
                        0.01);
            // Neither the word nor any of its letters is written while it plays.
            if (s["phase"] != "playing") break;
            const json tree = app.ok({{"op", "tree"}});
            for (const json& o : tree["objects"]) {
                if (o["kind"] != "text") continue;
                std::string t = o["text"];
                for (char& c : t) c = char(std::tolower(c));
                EXPECT_NE(t, s["word"].get<std::string>());
                EXPECT_FALSE(t.size() == 1 && s["word"].get<std::string>().find(t) != std::string::npos) << t;
            }
        }
    }
}

// The player's left-handed setting: every word spelled by a left hand, from the next word on.
TEST(WordScreen, ALeftHandedPlayerSeesALeftHandSpell) {
    qtest::App app;
    quindle::storeLeftHanded(true);
    open(app);
    EXPECT_EQ(sceneState(app)["left_handed"], true);
    quindle::storeLeftHanded(false);
    app.tapName("skip");
    EXPECT_EQ(sceneState(app)["left_handed"], false);
}

TEST(WordScreen, ARightWordSoundsGoodAndTheNextFollowsByItself) {
    qtest::App app;
    open(app);
    const std::string first = sceneState(app)["word"];
    watch(app);
    EXPECT_EQ(sceneState(app)["phase"], "answering");
    app.events();
    type(app, first);  // the field takes the keys as soon as the word has been spelled
    json s = sceneState(app);
    EXPECT_EQ(s["phase"], "right");
    EXPECT_EQ(s["streak"], 1);
    EXPECT_EQ(s["best_speed"], 3);
    EXPECT_EQ(sounds(app), std::vector<std::string>{"music/claphand.mp3"});
    EXPECT_FALSE(app.find("name", "feedback").is_null());
    app.advance(1300);
    s = sceneState(app);
    EXPECT_EQ(s["phase"], "playing");
    EXPECT_EQ(s["words_shown"], 2);
    EXPECT_NE(s["word"], first);

    // Without autoplay the right word waits for Next.
    app.tapName("autoplay_on");
    watch(app);
    type(app, sceneState(app)["word"]);
    app.advance(2000);
    EXPECT_EQ(sceneState(app)["phase"], "right");
    app.tapName("next");
    EXPECT_EQ(sceneState(app)["words_shown"], 3);

    // A replay of a right word holds the next one back: Next then brings it. Only letters are typed.
    app.tapName("autoplay_off");
    watch(app);
    const std::string third = sceneState(app)["word"];
    type(app, third + "1 !");
    ASSERT_EQ(sceneState(app)["phase"], "right");
    EXPECT_TRUE(app.find("name", "next").is_null());
    app.tapName("replay");
    watch(app);
    app.advance(2000);
    EXPECT_EQ(sceneState(app)["phase"], "right");
    EXPECT_EQ(sceneState(app)["words_shown"], 3);
    app.tapName("next");
    EXPECT_EQ(sceneState(app)["words_shown"], 4);
}

TEST(WordScreen, AWrongWordShowsBothWordsLetterByLetterAndCanBeReplayedSlower) {
    qtest::App app;
    open(app);
    const std::string word = sceneState(app)["word"];
    watch(app);
    std::string typed = word;
    typed[1] = typed[1] == 'x' ? 'y' : 'x';
    app.events();
    type(app, typed);
    json s = sceneState(app);
    EXPECT_EQ(s["phase"], "wrong");
    EXPECT_EQ(s["streak"], 0);
    EXPECT_EQ(sounds(app), std::vector<std::string>{"music/lose.mp3"});
    ASSERT_EQ(s["comparison"].size(), word.size());
    EXPECT_EQ(s["comparison"][1], json::array({std::string(1, word[1]), std::string(1, typed[1])}));
    EXPECT_EQ(app.find("name", "typed_2_letter")["text"], std::string(1, char(std::toupper(typed[1]))));
    EXPECT_EQ(app.find("name", "right_2_letter")["text"], std::string(1, char(std::toupper(word[1]))));
    EXPECT_TRUE(app.find("name", "word_hand").is_null());
    // Slower: half the speed, and the slider says so; the comparison goes while the hand spells,
    // and comes back after.
    EXPECT_EQ(app.find("name", "speed_label")["text"], "Speed: 3 letters/s");
    app.tapName("slower");
    s = sceneState(app);
    EXPECT_EQ(s["phase"], "playing");
    EXPECT_EQ(s["rate"], 1.5);
    EXPECT_EQ(app.find("name", "speed_label")["text"], "Speed: 1.5 letters/s");
    app.tapName("slower");
    EXPECT_EQ(sceneState(app)["rate"], 1);
    EXPECT_EQ(app.find("name", "speed_label")["text"], "Speed: 1 letter/s");
    const json track = app.find("name", "speed_slider");
    EXPECT_NEAR(float(app.find("name", "speed_knob")["x"]), float(track["x"]) - float(track["w"]) / 2, 0.01);
    EXPECT_TRUE(app.find("name", "right_2_letter").is_null());
    EXPECT_FALSE(app.find("name", "word_hand").is_null());
    watch(app);
    EXPECT_EQ(sceneState(app)["phase"], "wrong");
    EXPECT_FALSE(app.find("name", "right_2_letter").is_null());
    app.tapName("next");
    EXPECT_NE(sceneState(app)["word"], word);
    EXPECT_EQ(app.find("name", "speed_label")["text"], "Speed: 3 letters/s");  // the next word at the setting's
}

// Tab until the keyboard's focus rings the control named `name`; false when a whole round of
// the controls never reaches it.
bool tabTo(qtest::App& app, const std::string& name) {
    for (int i = 0; i < 40; ++i) {
        app.ok({{"op", "key"}, {"key", "tab"}});
        const json ring = app.find("name", "focus_ring"), target = app.find("name", name);
        if (!ring.is_null() && !target.is_null() && std::abs(float(ring["x"]) - float(target["x"])) < 1 &&
            std::abs(float(ring["y"]) - float(target["y"])) < 1)
            return true;
    }
    return false;
}

json key(qtest::App& app, const std::string& k) { return app.ok({{"op", "key"}, {"key", k}}); }

TEST(WordScreen, ARoundCanBePlayedWithTheKeyboardAlone) {
    qtest::App app;
    app.advance(300);
    ASSERT_TRUE(tabTo(app, "words"));  // the menu's buttons take the keys too
    key(app, "enter");
    app.advance(300);
    ASSERT_EQ(app.scene(), "scr_words");
    EXPECT_TRUE(app.find("name", "focus_ring").is_null());  // the ring goes with the button it was on

    // A wrong answer, and Enter is Next.
    const std::string first = sceneState(app)["word"];
    watch(app);
    ASSERT_TRUE(app.engine->gui().editing());  // the answer box opens by itself when the word ends
    type(app, first + "x");
    EXPECT_EQ(sceneState(app)["phase"], "wrong");
    key(app, "enter");
    const std::string second = sceneState(app)["word"];
    EXPECT_NE(second, first);
    EXPECT_EQ(sceneState(app)["words_shown"], 2);

    // Escape closes the box without answering; typing opens it again.
    watch(app);
    key(app, "escape");
    EXPECT_FALSE(app.engine->gui().editing());
    EXPECT_EQ(sceneState(app)["phase"], "answering");
    type(app, second);
    EXPECT_EQ(sceneState(app)["phase"], "right");

    // Slower, the slider and Skip through the focus.
    key(app, "enter");  // Next, unless autoplay has brought the next word already
    const std::string third = sceneState(app)["word"];
    ASSERT_TRUE(tabTo(app, "slower"));
    key(app, "space");
    EXPECT_EQ(sceneState(app)["rate"], 1.5);
    ASSERT_TRUE(tabTo(app, "speed_area"));
    key(app, "left");
    key(app, "left");
    EXPECT_EQ(sceneState(app)["settings"]["speed"], 1);
    EXPECT_EQ(app.find("name", "speed_label")["text"], "Speed: 1 letter/s");
    ASSERT_TRUE(tabTo(app, "skip"));
    key(app, "enter");
    EXPECT_NE(sceneState(app)["word"], third);
    ASSERT_TRUE(tabTo(app, "autoplay_switch"));
    const bool autoplay = sceneState(app)["settings"]["autoplay"];
    key(app, "enter");
    EXPECT_NE(sceneState(app)["settings"]["autoplay"], autoplay);
    key(app, "escape");
    app.advance(300);
    EXPECT_EQ(app.scene(), "scr_main");
}

TEST(WordScreen, AnswersAreKeptAsWordsAndAsOneHistoryRowPerLetter) {
    qtest::App app;
    open(app);
    const std::string right = sceneState(app)["word"];
    watch(app);
    type(app, right);
    app.advance(1300);
    const std::string wrong = sceneState(app)["word"];
    app.tapName("slower");
    watch(app);
    type(app, wrong.substr(1));  // the first letter missed
    app.tapName("next");
    const std::string skipped = sceneState(app)["word"];
    app.tapName("skip");
    const std::string db = app.documents + "/voc.sqlite";
    app.engine->director().gotoScene("scr_main");  // the history's writer done with the rows
    app.advance(100);
    quindle::closePlayerDatabase();
    const json rows =
        qtest::queryDb(db, "SELECT word, letters_per_second, correct, typed, missed FROM word_answers ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (json{{"word", right}, {"letters_per_second", 3.0}, {"correct", 1}, {"typed", right}, {"missed", ""}}));
    EXPECT_EQ(rows[1], (json{{"word", wrong},
                             {"letters_per_second", 1.5},
                             {"correct", 0},
                             {"typed", wrong.substr(1)},
                             {"missed", wrong.substr(0, 1)}}));
    EXPECT_EQ(
        rows[2],
        (json{{"word", skipped}, {"letters_per_second", 3.0}, {"correct", 0}, {"typed", ""}, {"missed", skipped}}));
    const json letters =
        qtest::queryDb(db, "SELECT asked, answered FROM answer_history WHERE mode = 'words' ORDER BY id");
    ASSERT_EQ(letters.size(), right.size() + wrong.size() + skipped.size());
    EXPECT_EQ(letters[right.size()], (json{{"asked", wrong.substr(0, 1)}, {"answered", ""}}));
    EXPECT_EQ(letters[right.size() + 1], (json{{"asked", wrong.substr(1, 1)}, {"answered", wrong.substr(1, 1)}}));
}

TEST(WordScreen, SettingsAreKeptWithThePlayerAndReadBack) {
    const std::string docs = qtest::makeTempDir("quindle-words");
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        open(app);
        setSpeed(app, 7);
        app.tapName("longest_minus");
        app.tapName("longest_minus");
        app.tapName("kind");  // both -> words
        app.tapName("autoplay_on");
        EXPECT_EQ(sceneState(app)["settings"],
                  (json{{"speed", 7}, {"longest", 4}, {"kind", "words"}, {"autoplay", false}}));
        app.tapName("skip");
        EXPECT_EQ(sceneState(app)["rate"], 7);
        EXPECT_LE(sceneState(app)["word"].get<std::string>().size(), 4u);
    }
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        open(app);
        const json s = sceneState(app);
        EXPECT_EQ(s["settings"], (json{{"speed", 7}, {"longest", 4}, {"kind", "words"}, {"autoplay", false}}));
        EXPECT_EQ(s["rate"], 7);
        EXPECT_FALSE(app.find("name", "autoplay_off").is_null());
        // The ends of the ranges hold.
        for (int i = 0; i < 3; ++i) app.tapName("longest_minus");
        EXPECT_EQ(sceneState(app)["settings"]["longest"], 3);
    }
    std::filesystem::remove_all(docs);
}

TEST(WordScreen, NoWordComesAgainBeforeTheListOfItsLengthIsUsedUp) {
    const std::string docs = qtest::makeTempDir("quindle-words");
    std::vector<std::string> seen;
    size_t names = 0;
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        open(app);
        for (int i = 0; i < 7; ++i) app.tapName("longest_minus");
        for (int i = 0; i < 2; ++i) app.tapName("kind");  // both -> words -> names
        ASSERT_EQ(sceneState(app)["settings"]["kind"], "names");
        app.tapName("skip");
        // Half the round here, the rest after a new launch: the stats say where it stood.
        for (int i = 0; i < 10; ++i) {
            seen.push_back(sceneState(app)["word"]);
            app.tapName("skip");
        }
    }
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        open(app);
        for (int i = 0; i < 200; ++i) {
            const std::string w = sceneState(app)["word"];
            ASSERT_EQ(w.size(), 3u);
            if (std::count(seen.begin(), seen.end(), w)) {
                names = seen.size();
                break;
            }
            seen.push_back(w);
            app.tapName("skip");
        }
    }
    // Every three-letter name once before any comes again.
    ASSERT_GT(names, 10u);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), names);
    std::filesystem::remove_all(docs);
}

TEST(WordScreen, LeavingInTheMiddleOfAWordLeavesNothingRunning) {
    qtest::App app;
    app.advance(1000);  // what the menu starts with has run
    const size_t menuTasks = app.engine->scheduler().size();
    open(app);
    app.advance(300);
    ASSERT_EQ(sceneState(app)["phase"], "playing");
    // A drawn frame has the word's letters made ahead on the renderer's thread.
    const std::string shot = app.documents + "/mid.png";
    app.ok({{"op", "screenshot"}, {"path", shot}});
    app.tapName("home");
    app.advance(200);
    EXPECT_FALSE(quindle::WordHand::building());
    EXPECT_EQ(app.scene(), "scr_main");
    EXPECT_EQ(app.engine->director().find("scr_words"), nullptr);
    EXPECT_EQ(app.engine->scheduler().size(), menuTasks);
    EXPECT_EQ(app.engine->gui().editing(), nullptr);
    // And while the field is being typed into.
    open(app);
    watch(app);
    ASSERT_NE(app.engine->gui().editing(), nullptr);
    app.ok({{"op", "text"}, {"text", "ab"}});
    app.engine->director().gotoScene("scr_main", eng::Effect::SlideLeft, 100);
    app.engine->director().removeScene("scr_words");
    app.advance(200);
    EXPECT_EQ(app.engine->gui().editing(), nullptr);
    EXPECT_EQ(app.engine->scheduler().size(), menuTasks);
}

}  // namespace
