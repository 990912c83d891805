// Practice through the driver: counts, the marks' timing on the virtual clock, the order of the
// letters pass after pass, leaving in the middle of a mark, the right sign shown beside a wrong
// answer, and the choice of letters, numbers or both.
#include <algorithm>
#include <set>

#include "tests/browser/BrowserFixture.h"

namespace {

using btest::json;
using btest::only;
using btest::sceneState;
using btest::sounds;

std::string label(const std::string& letter) {
    return std::string(1, char(std::toupper(static_cast<unsigned char>(letter[0])))) + " " + letter;
}

std::string rightLabel(qtest::DriverProcess& app) { return label(sceneState(app)["right_answer"]); }

std::string wrongChoice(qtest::DriverProcess& app) {
    json s = sceneState(app);
    for (auto& l : s["question_list"])
        if (l != s["right_answer"]) return l;
    ADD_FAILURE() << "no wrong choice in " << s.dump();
    return "";
}

std::string wrongLabel(qtest::DriverProcess& app) { return label(wrongChoice(app)); }

void openPractice(qtest::DriverProcess& app) { btest::openFromMenu(app, "practice", "scr_quindle_practice"); }

float alphaOf(qtest::DriverProcess& app, const std::string& name) { return only(app, name)["alpha"].get<float>(); }

TEST(Practice, TheFirstQuestionIsShownAtOnceWithBothCountsAtZero) {
    qtest::DriverProcess app;
    openPractice(app);
    json s = sceneState(app);
    EXPECT_EQ(s["question_no"], 1);
    EXPECT_EQ(s["right_count"], 0);
    EXPECT_EQ(s["wrong_count"], 0);
    EXPECT_EQ(s["right_answer"], s["letter_list"][0]);
    EXPECT_EQ(only(app, "rightText")["text"], "0");
    EXPECT_EQ(only(app, "wrongText")["text"], "0");
    EXPECT_EQ(app.findAll({{"image", "zorvik/" + s["right_answer"].get<std::string>() + ".png"}}).size(), 1u);
    for (auto& l : s["question_list"]) EXPECT_TRUE(app.has({{"text", label(l)}})) << l;
}

TEST(Practice, AnAnswerIsCountedAndItsMarkShowsFor200msThenFadesFor200ms) {
    struct Case {
        bool right;
        const char* mark;
        const char* other;
        const char* text;
        const char* sound;
    } cases[] = {
        {true, "rightImage", "wrongImage", "rightText", "music/claphand.mp3"},
        {false, "wrongImage", "rightImage", "wrongText", "music/lose.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        qtest::DriverProcess app;
        openPractice(app);
        const std::string first = sceneState(app)["right_answer"];
        app.tapText(c.right ? rightLabel(app) : wrongLabel(app));
        json s = sceneState(app);
        EXPECT_EQ(s["right_count"], c.right ? 1 : 0);
        EXPECT_EQ(s["wrong_count"], c.right ? 0 : 1);
        EXPECT_EQ(only(app, c.text)["text"], "1");
        EXPECT_EQ(sounds(app), std::vector<std::string>{c.sound});

        app.advance(199);
        EXPECT_FLOAT_EQ(alphaOf(app, c.mark), 1.0f);
        EXPECT_FLOAT_EQ(alphaOf(app, c.other), 0.0f);
        app.advance(101);  // 300 ms after the answer: half-way through the fade
        EXPECT_NEAR(alphaOf(app, c.mark), 0.5f, 0.01f);
        app.advance(90);
        EXPECT_GT(alphaOf(app, c.mark), 0.0f);
        EXPECT_EQ(sceneState(app)["question_no"], 1);
        app.advance(10);  // 400 ms: the next letter, or after a wrong answer the two signs
        if (!c.right) {
            EXPECT_EQ(sceneState(app)["question_no"], 1);
            EXPECT_EQ(only(app, "compare_right")["image"], "zorvik/" + first + ".png");
            app.advance(2200);
        }
        s = sceneState(app);
        EXPECT_EQ(s["question_no"], 2);
        EXPECT_EQ(s["right_answer"], s["letter_list"][1]);
        EXPECT_NE(s["right_answer"], first);
        EXPECT_FLOAT_EQ(alphaOf(app, c.mark), 0.0f);
        EXPECT_EQ(app.findAll({{"kind", "image"}, {"image", "images/right.png"}}).size(), 1u)
            << "one question at a time";
    }
}

TEST(Practice, ASecondAnswerDuringTheMarkIsCountedButTheQuizMovesOnOnce) {
    qtest::DriverProcess app;
    openPractice(app);
    json before = sceneState(app);
    app.tapText(rightLabel(app));
    app.advance(100);
    app.tapText(wrongLabel(app));  // judged against the same letter
    app.advance(100);
    app.tapText(rightLabel(app));
    json s = sceneState(app);
    EXPECT_EQ(s["right_count"], 2);
    EXPECT_EQ(s["wrong_count"], 1);
    EXPECT_EQ(only(app, "rightText")["text"], "2");
    EXPECT_EQ(only(app, "wrongText")["text"], "1");
    EXPECT_EQ(sounds(app), (std::vector<std::string>{"music/claphand.mp3", "music/lose.mp3", "music/claphand.mp3"}));
    // The newest mark is shown in full; the question changes 400 ms after it, and only once.
    app.advance(200);
    EXPECT_FLOAT_EQ(alphaOf(app, "rightImage"), 1.0f);
    EXPECT_FLOAT_EQ(alphaOf(app, "wrongImage"), 0.0f);
    EXPECT_EQ(sceneState(app)["question_no"], 1);
    app.advance(200);
    s = sceneState(app);
    EXPECT_EQ(s["question_no"], 2);
    EXPECT_EQ(s["right_answer"], before["letter_list"][1]);
    app.advance(2000);
    EXPECT_EQ(sceneState(app)["question_no"], 2);
}

TEST(Practice, EveryLetterOnceAPassThenANewOrderWithTheCountsRunningOn) {
    qtest::DriverProcess app;
    openPractice(app);
    const json order = sceneState(app)["letter_list"];
    std::set<std::string> asked;
    for (int k = 1; k <= 26; ++k) {
        json s = sceneState(app);
        ASSERT_EQ(s["question_no"], k);
        const std::string right = s["right_answer"];
        EXPECT_EQ(right, order[size_t(k - 1)]);
        EXPECT_TRUE(asked.insert(right).second) << right << " asked twice";
        // Three different wrong letters and the right one.
        std::set<std::string> choices(s["question_list"].begin(), s["question_list"].end());
        EXPECT_EQ(choices.size(), 4u);
        EXPECT_EQ(choices.count(right), 1u);
        // Every letter's label stands on a button in a pass: none may spill over its 65 units.
        for (auto& o : app.findAll({{"kind", "text"}})) {
            if (o.value("name", "").rfind("answer", 0) != 0) continue;
            EXPECT_LE(o["w"].get<float>(), 65.0f) << o.dump();
        }
        app.tapText(k % 2 ? rightLabel(app) : wrongLabel(app));
        app.advance(k % 2 ? 400 : 400 + 2200);
    }
    EXPECT_EQ(asked.size(), 26u);

    json s = sceneState(app);
    EXPECT_EQ(s["question_no"], 1);
    EXPECT_EQ(s["right_count"], 13);
    EXPECT_EQ(s["wrong_count"], 13);
    std::vector<std::string> next(s["letter_list"].begin(), s["letter_list"].end()), old(order.begin(), order.end());
    EXPECT_TRUE(std::is_permutation(next.begin(), next.end(), old.begin(), old.end()));
    EXPECT_NE(next, old) << "a new pass comes in a new order";
    EXPECT_NE(next.front(), old.back()) << "no sign twice in a row across passes";
    EXPECT_EQ(s["right_answer"], next.front());
    app.tapText(rightLabel(app));
    EXPECT_EQ(only(app, "rightText")["text"], "14");
}

TEST(Practice, LeavingDuringAMarkShowsNothingMoreAndANewVisitStartsAfresh) {
    qtest::DriverProcess app;
    openPractice(app);
    const json firstOrder = sceneState(app)["letter_list"];
    app.tapText(rightLabel(app));
    app.advance(300);
    sounds(app);
    app.tapName("home");
    EXPECT_EQ(sounds(app), std::vector<std::string>{"music/drop1.mp3"});
    // Gone as the slide begins, and nothing of the pending mark comes back afterwards.
    for (int i = 0; i < 5; ++i) {
        for (const char* name : {"rightImage", "wrongImage", "answer1"})
            EXPECT_FALSE(app.has({{"name", name}})) << name << " " << i;
        app.advance(100);
    }
    EXPECT_EQ(app.scene(), "scr_main");
    EXPECT_TRUE(btest::objectsOf(app, "scr_quindle_practice").empty());
    EXPECT_TRUE(sounds(app).empty());

    openPractice(app);
    json s = sceneState(app);
    EXPECT_EQ(s["question_no"], 1);
    EXPECT_EQ(s["right_count"], 0);
    EXPECT_EQ(s["wrong_count"], 0);
    EXPECT_EQ(only(app, "rightText")["text"], "0");
    EXPECT_NE(s["letter_list"], firstOrder);
}

// Each count lies just right of its icon and inside the area, at a hundred and more.
TEST(Practice, TheCountsStayBesideTheirIconsPastAHundred) {
    const std::vector<std::vector<std::string>> areas = {{"--model", "iPhone", "--screen", "640x960"},
                                                         {"--model", "iPad", "--screen", "768x1024"},
                                                         {"--screen", "720x1280"}};
    for (const auto& args : areas) {
        SCOPED_TRACE(args.back());
        qtest::DriverProcess app(args);
        openPractice(app);
        const float w = app.state()["globals"]["_W"];
        // The answer buttons stay live under the mark: every tap counts.
        for (int i = 0; i < 115; ++i) app.tapText(i < 105 ? wrongLabel(app) : rightLabel(app));
        const json right = only(app, "rightText"), wrong = only(app, "wrongText");
        ASSERT_EQ(wrong["text"], "105");
        ASSERT_EQ(right["text"], "10");
        const json tickImg = app.findAll({{"image", "images/tick.png"}}).at(0);
        const json crossImg = app.findAll({{"image", "images/cross.png"}}).at(0);
        auto left = [](const json& o) { return o["x"].get<float>() - o["w"].get<float>() / 2; };
        auto rightEdge = [](const json& o) { return o["x"].get<float>() + o["w"].get<float>() / 2; };
        EXPECT_GE(left(right), rightEdge(tickImg));
        EXPECT_LE(rightEdge(right), left(crossImg));
        EXPECT_GE(left(wrong), rightEdge(crossImg));
        EXPECT_LE(rightEdge(wrong), w);
        EXPECT_NEAR(wrong["h"].get<float>(), right["h"].get<float>(), 0.5f) << "three digits fit at full size";
    }
}

// A wrong answer: once its mark has faded the right sign stands beside the chosen one, each with
// its tell, for 2.2 s, and nothing can be answered meanwhile; then the next question. A right
// answer given last under the mark moves on without it. Leaving while the two are shown leaves
// nothing behind.
TEST(Practice, AfterAWrongAnswerTheRightSignStandsBesideTheChosenOne) {
    qtest::DriverProcess app;
    openPractice(app);
    json s = sceneState(app);
    const std::string right = s["right_answer"], chosen = wrongChoice(app);
    app.tapText(wrongLabel(app));
    app.advance(400);
    s = sceneState(app);
    EXPECT_TRUE(s["comparing"].get<bool>());
    EXPECT_EQ(only(app, "compare_right")["image"], "zorvik/" + right + ".png");
    EXPECT_EQ(only(app, "compare_chosen")["image"], "zorvik/" + chosen + ".png");
    EXPECT_NE(only(app, "compare_chosen_tell")["text"], "");
    EXPECT_FALSE(app.has({{"name", "answer1"}})) << "no answer while the two are shown";
    app.advance(2199);
    EXPECT_EQ(sceneState(app)["question_no"], 1);
    app.advance(1);
    s = sceneState(app);
    EXPECT_EQ(s["question_no"], 2);
    EXPECT_FALSE(s["comparing"].get<bool>());
    EXPECT_FALSE(app.has({{"name", "compare_panel"}}));
    EXPECT_EQ(s["wrong_count"], 1);

    // Wrong, then right before the mark has faded: the newest answer counts, no comparison.
    app.tapText(wrongLabel(app));
    app.advance(100);
    app.tapText(rightLabel(app));
    app.advance(400);
    EXPECT_EQ(sceneState(app)["question_no"], 3);
    EXPECT_FALSE(app.has({{"name", "compare_panel"}}));

    app.tapText(wrongLabel(app));
    app.advance(500);
    ASSERT_TRUE(app.has({{"name", "compare_panel"}}));
    app.tapName("home");
    app.advance(3000);
    EXPECT_EQ(app.scene(), "scr_main");
    EXPECT_FALSE(app.has({{"name", "compare_panel"}}));
    EXPECT_TRUE(btest::objectsOf(app, "scr_quindle_practice").empty());
}

// The choice at the top: the numbers alone, each once a pass with three other numbers as the
// wrong choices; both, all 36 signs; the letters, as at first. A choice holds for the next visit.
TEST(Practice, AsksTheLettersTheNumbersOrBoth) {
    qtest::DriverProcess app;
    openPractice(app);
    EXPECT_EQ(sceneState(app)["asks"], "letters");
    const std::set<std::string> numbers = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    struct Case {
        const char* button;
        size_t signs;
    } cases[] = {{"ask_numbers", 10}, {"ask_both", 36}, {"ask_letters", 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        app.tapName(c.button);
        json s = sceneState(app);
        ASSERT_EQ(s["letter_list"].size(), c.signs);
        EXPECT_EQ(s["question_no"], 1);
        std::set<std::string> asked;
        for (size_t k = 0; k < c.signs; ++k) {
            s = sceneState(app);
            const std::string sign = s["right_answer"];
            EXPECT_TRUE(asked.insert(sign).second) << sign << " asked twice";
            EXPECT_EQ(app.findAll({{"image", "zorvik/" + sign + ".png"}}).size(), 1u);
            for (const auto& choice : s["question_list"]) {
                EXPECT_EQ(numbers.count(choice), numbers.count(sign)) << sign << " with " << choice;
                EXPECT_TRUE(app.has({{"text", numbers.count(choice) ? choice.get<std::string>() : label(choice)}}));
            }
            app.tapText(numbers.count(sign) ? sign : label(sign));
            app.advance(400);
        }
        EXPECT_EQ(asked.size(), c.signs);
    }
    app.tapName("ask_numbers");
    app.tapName("home");
    app.advance(300);
    openPractice(app);
    EXPECT_EQ(sceneState(app)["asks"], "numbers");
    EXPECT_TRUE(numbers.count(sceneState(app)["right_answer"]));
}

}  // namespace
