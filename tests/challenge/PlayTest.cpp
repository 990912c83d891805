// The challenge's play: the countdown and the clock second by second, the score's count-up frame
// by frame, answering, a second pass through the letters, and leaving in every state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/challenge/ChallengeFixture.h"

namespace {

using challenge_test::Game;
using nlohmann::json;

const char* kTick = "music/tick.mp3";
const char* kDrop = "music/drop1.mp3";
const char* kBang = "music/explosion2.aac";
const char* kGood = "music/claphand.mp3";
const char* kBad = "music/lose.mp3";

TEST(ChallengePlay, FollowsItsTimelineSecondBySecond) {
    Game g;
    g.open();
    g.sounds();
    std::vector<std::pair<std::string, double>> heard;
    // Looked at halfway through each second, so every step of the second before has happened.
    for (int s = 0; s <= 25; ++s) {
        g.at(s + 0.5);
        for (auto& h : g.sounds()) heard.push_back(h);
        SCOPED_TRACE("second " + std::to_string(s));
        EXPECT_EQ(g.shows("red_light"), s >= 1 && s <= 3);
        EXPECT_EQ(g.shows("yellow_light"), s >= 2 && s <= 3);
        EXPECT_EQ(g.shows("green_light"), s == 3);
        const bool playing = s >= 4 && s <= 24;
        EXPECT_EQ(g.shows("Img_Bomb"), playing);
        EXPECT_EQ(g.shows("rope_img"), playing);
        EXPECT_EQ(g.app.has({{"kind", "image"}, {"image", "button/btn_ans_1.png"}}), s >= 4);
        EXPECT_EQ(g.text("game_time_text"), s <= 4 ? "" : std::to_string(std::max(0, 24 - s)));
        EXPECT_EQ(g.shows("box_black"), s == 25);
        if (playing) {
            // The rope burns 9.9 a second from its right end; its left end stays at 80.
            json rope = g.app.findAll({{"name", "rope_img"}})[0];
            const double w = 200 - 9.9 * std::max(0, s - 4);
            EXPECT_NEAR(rope["w"].get<double>(), w, 1e-3);
            EXPECT_NEAR(rope["x"].get<double>() - w / 2, 80, 1e-3);
            // The sparks leave the burning end up and to the right.
            size_t sparks = 0;
            for (auto& o : g.app.tree())
                if (o["kind"] == "particle" && o["image"] == "images/spark.png") {
                    ++sparks;
                    EXPECT_GE(o["x"].get<double>(), 80 + w - 3);
                }
            EXPECT_GT(sparks, 0u);
            // The smoke rises straight up from where the burning end was in the last four seconds:
            // each puff's centre lies above the rope, between the end now and where it was then.
            const double ropeY = rope["y"].get<double>();
            for (auto& o : g.app.tree())
                if (o["kind"] == "particle" && o["image"] == "images/smoke.png") {
                    EXPECT_GE(o["x"].get<double>(), 80 + w - 1);
                    EXPECT_LE(o["x"].get<double>(), 80 + w + 9.9 * 4 + 1);
                    EXPECT_LE(o["y"].get<double>(), ropeY + 1);
                }
        }
    }
    std::vector<std::pair<std::string, double>> expected{{kDrop, 1000}, {kDrop, 2000}, {kDrop, 3000}};
    for (int s = 5; s <= 24; ++s) expected.push_back({kTick, s * 1000.0});
    expected.push_back({kBang, 25000});
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(g.scene()["game_state"], "over");

    // The fuse's sparks die within 500 ms of the clock stopping, the explosion's within 700 ms
    // (born during its first 200 ms), its flames within 2.5 s and its smoke within 4.2 s.
    g.at(25.75);
    EXPECT_EQ(g.particles("images/spark.png"), 0u);
    EXPECT_GT(g.particles("images/flame.png"), 0u);
    g.at(27.55);
    EXPECT_EQ(g.particles("images/flame.png"), 0u);
    g.at(29.25);
    EXPECT_EQ(g.scene()["particles"], 0);
    EXPECT_TRUE(g.sounds().empty());
}

// The score display frame by frame from the answer on (at --fps 30, one count-up step a frame).
struct CountUpCase {
    const char* name;
    std::vector<bool> answers;  // each one given after the previous question's mark has gone
    std::string atOnce;         // what scoreText reads right after the last answer
    std::vector<std::string> frames;
};

std::vector<std::string> counting(int target) {
    std::vector<std::string> out;
    char buf[16];
    for (int k = 1; k <= 17; ++k) {
        std::snprintf(buf, sizeof buf, "%07d", int(std::trunc(k * target * 0.06)));
        out.push_back(buf);
    }
    std::snprintf(buf, sizeof buf, "%07d", target);
    out.insert(out.end(), 3, buf);  // the end, which stays
    return out;
}

TEST(ChallengePlay, CountsTheScoreUpInSevenDigits) {
    const CountUpCase cases[] = {
        {"right from 0", {true}, "0", counting(100)},
        {"wrong from 0", {false}, "-100", counting(-100)},
        {"right after wrong", {false, true}, "0", std::vector<std::string>(20, "0")},
        {"two rights", {true, true}, "0000078", counting(200)},  // the first stops at 13 x 6
    };
    EXPECT_EQ(counting(100).front(), "0000006");
    EXPECT_EQ(counting(100)[16], "0000102");
    EXPECT_EQ(counting(-100).back(), "-000100");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.open();
        g.at(4.1);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            if (i > 0) g.frames(13);  // past the earlier mark's 400 ms: a new question
            g.answer(c.answers[i]);
        }
        EXPECT_EQ(g.text("scoreText"), c.atOnce);
        std::vector<std::string> seen;
        for (size_t k = 0; k < c.frames.size(); ++k) {
            g.frames(1);
            seen.push_back(g.text("scoreText"));
        }
        EXPECT_EQ(seen, c.frames);
    }
}

// Answers given at once or during the mark of the one before: the score, the sounds, and how far
// the game moves on.
TEST(ChallengePlay, ScoresEveryAnswerAndMovesOnOncePerQuestion) {
    struct Case {
        const char* name;
        std::vector<bool> answers;  // 100 ms apart, all on the first question
        int score, good, bad;
    } cases[] = {
        {"right", {true}, 100, 1, 0},
        {"wrong", {false}, -100, 0, 1},
        {"right twice", {true, true}, 200, 2, 0},
        {"right then wrong", {true, false}, 0, 1, 1},
        {"wrong twice", {false, false}, -200, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.open();
        g.at(4.1);
        const json first = g.scene();
        g.sounds();
        for (size_t i = 0; i < c.answers.size(); ++i) {
            if (i > 0) g.frames(3);
            g.answer(c.answers[i]);
        }
        // The mark of the last answer stands 200 ms and fades 200 ms; then one new question.
        g.frames(11);
        EXPECT_EQ(g.scene()["question_no"], 1);
        g.frames(2);
        g.frames(30);
        json s = g.scene();
        EXPECT_EQ(s["game_score"], c.score);
        EXPECT_EQ(s["question_no"], 2);
        EXPECT_EQ(s["right_answer"], first["letter_list"][1]);
        int good = 0, bad = 0;
        for (auto& [file, t] : g.sounds()) {
            good += file == kGood;
            bad += file == kBad;
        }
        EXPECT_EQ(good, c.good);
        EXPECT_EQ(bad, c.bad);
    }
}

TEST(ChallengePlay, AsksEveryLetterOnceAPassAndStartsANewPassWhenTimeIsLeft) {
    Game g;
    g.open();
    g.at(4.1);
    const json letters = g.scene()["letter_list"];
    std::vector<std::string> asked;
    for (int i = 0; i < 26; ++i) {
        json s = g.scene();
        asked.push_back(s["right_answer"]);
        std::set<std::string> choices(s["question_list"].begin(), s["question_list"].end());
        EXPECT_EQ(choices.size(), 4u);
        EXPECT_TRUE(choices.count(s["right_answer"]));
        g.answer(true);
        g.frames(13);
    }
    EXPECT_EQ(json(asked), letters);
    std::set<std::string> distinct(asked.begin(), asked.end());
    EXPECT_EQ(distinct.size(), 26u);
    json s = g.scene();
    EXPECT_EQ(s["question_no"], 1);
    EXPECT_EQ(s["game_score"], 2600);
    std::vector<std::string> again = s["letter_list"];
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::set<std::string>(again.begin(), again.end()).size(), 26u);
    EXPECT_NE(s["right_answer"], asked.back());
    EXPECT_EQ(s["right_answer"], s["letter_list"][0]);
    EXPECT_LT(g.now - g.shownAt, 24000);  // all within the clock
}

TEST(ChallengePlay, AnAnswerJustBeforeTheBangCountsAndNoQuestionFollowsOverThePanel) {
    Game g;
    g.open();
    g.at(24.8);
    const json before = g.scene();
    g.answer(true);
    g.at(26);
    json s = g.scene();
    EXPECT_EQ(s["game_state"], "over");
    EXPECT_EQ(s["question_no"], before["question_no"]);
    EXPECT_EQ(g.text("panel_score"), "Score:100");
    // The sheet takes every touch: the answers and the top bar's home button lie beneath it.
    g.answer(true);
    g.app.tapName("home");
    g.frames(10);
    EXPECT_EQ(g.app.scene(), "scr_quindle_challenge");
    EXPECT_EQ(g.scene()["game_score"], 100);
}

// Leaving by a home button in every state: nothing of the game is seen, heard or sent afterwards.
TEST(ChallengePlay, LeavingInEveryStateLeavesNothingBehind) {
    struct Case {
        const char* name;
        double at;  // seconds after showing
        bool answerFirst;
        const char* button;
    } cases[] = {
        {"countdown", 1.5, false, "home"},
        {"playing", 6.2, false, "home"},
        {"during a mark and a count-up", 6.2, true, "home"},
        {"over", 25.5, false, "panel_home"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.open();
        g.at(c.at);
        if (c.answerFirst) g.answer(true);
        g.sounds();
        g.app.tapName(c.button);
        // The tap's drop, and the menu's music as it is built.
        std::vector<std::pair<std::string, double>> tap = g.sounds();
        EXPECT_EQ(std::count_if(tap.begin(), tap.end(), [](auto& s) { return s.first == kDrop; }), 1);
        EXPECT_EQ(std::count_if(tap.begin(), tap.end(), [](auto& s) { return s.first == kTick || s.first == kBang; }),
                  0);
        EXPECT_EQ(g.particles(), 0u);  // at once, not after the slide
        g.frames(3);
        EXPECT_EQ(g.app.scene(), "scr_main");
        const json levels = g.app.state()["myapp"]["gamelevel"];
        g.app.events();
        g.at(c.at + 30);
        for (auto& o : g.app.tree()) {
            EXPECT_EQ(o["layer"].get<std::string>().rfind("scr_quindle_challenge", 0), std::string::npos) << o.dump();
            EXPECT_NE(o["kind"], "particle");
        }
        json ev = g.app.events();
        for (auto& s : ev["sounds"])
            for (const char* f : {kDrop, kTick, kBang, kGood, kBad}) EXPECT_NE(s["file"], f);
        for (auto& r : ev["requests"]) EXPECT_EQ(r.get<std::string>().find("flag=3"), std::string::npos);
        EXPECT_EQ(g.app.state()["myapp"]["gamelevel"], levels);
    }
}

// The sideways hands (G, H) reach to the picture's left edge: on no content area may the sign lie
// over the alarm clock and its seconds.
TEST(ChallengePlay, TheSignNeverCoversTheClock) {
    const std::vector<std::vector<std::string>> areas = {{"--model", "iPhone", "--screen", "640x960"},
                                                         {"--model", "iPad", "--screen", "768x1024"},
                                                         {"--screen", "720x1280"},
                                                         {"--screen", "640x1024"}};
    for (const auto& args : areas) {
        SCOPED_TRACE(args.back());
        Game g(args);
        g.open();
        g.at(4.5);
        const std::string sign = "zorvik/" + g.scene()["right_answer"].get<std::string>() + ".png";
        const json picture = g.app.findAll({{"image", sign}}).at(0);
        const json timer = g.app.findAll({{"image", "images/timer_img.png"}}).at(0);
        const json clock = g.app.findAll({{"name", "game_time_text"}}).at(0);
        const double w = g.app.state()["globals"]["_W"];
        const double left = picture["x"].get<double>() - picture["w"].get<double>() / 2;
        for (const json& o : {timer, clock})
            EXPECT_GE(left, o["x"].get<double>() + o["w"].get<double>() / 2) << o.dump();
        EXPECT_LE(picture["x"].get<double>() + picture["w"].get<double>() / 2, w);
    }
}

}  // namespace

// The clock's two digits stand inside its face, and the score pill holds seven digits and a
// minus sign.
TEST(ChallengePlay, TheClockAndTheScoreStayInsideTheirPictures) {
    Game g;
    g.open();
    g.at(5.2);
    const json timer = g.app.findAll({{"image", "images/timer_img.png"}}).at(0);
    const json pill = g.app.findAll({{"image", "images/score_bar.png"}}).at(0);
    auto inside = [&](const char* name, const json& picture, double share) {
        const json o = g.app.findAll({{"name", name}}).at(0);
        EXPECT_LE(o["w"].get<double>(), picture["w"].get<double>() * share) << o.dump();
        EXPECT_NEAR(o["x"].get<double>(), picture["x"].get<double>(), 0.5) << o.dump();
    };
    ASSERT_EQ(g.text("game_time_text").size(), 2u);
    inside("game_time_text", timer, 0.5);
    for (bool right : {true, false, false}) {
        g.answer(right);
        g.frames(20);  // the count-up done
        inside("scoreText", pill, 0.85);
    }
    EXPECT_EQ(g.text("scoreText"), "-000100");
}
