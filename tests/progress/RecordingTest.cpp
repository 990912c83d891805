// Answers given in practice and in the challenge, as a player gives them through the driver,
// land in the answer history with the sign asked, the answer, the time taken and the mode.
#include <gtest/gtest.h>

#include "model/History.h"
#include "model/Model.h"
#include "tests/app/AppFixture.h"

namespace {

using nlohmann::json;

std::string label(const std::string& letter) {
    return std::string(1, char(std::toupper(static_cast<unsigned char>(letter[0])))) + " " + letter;
}

std::string wrongChoice(const json& s) {
    for (const auto& l : s["question_list"])
        if (l != s["right_answer"]) return l;
    return "";
}

json history(qtest::App& app) {
    quindle::appModel().history->flush();
    return qtest::queryDb(app.documents + "/voc.sqlite",
                          "SELECT mode, asked, answered, correct, answer_ms, day FROM answer_history ORDER BY id");
}

TEST(Recording, PracticeAndChallengeAnswersLandInTheHistory) {
    struct Case {
        const char *button, *scene, *mode;
        double untilFirstQuestionMs;  // after the slide
        double afterWrongMs;          // until the next sign (practice shows the right one first)
    } cases[] = {
        {"practice", "scr_quindle_practice", "practice", 0, 400 + 2200},
        {"play", "scr_quindle_challenge", "challenge", 4000, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        qtest::AppOptions o;
        o.date = "2024-05-10T16:30";
        qtest::App app(o);
        app.tapName(c.button);
        app.advance(100 + c.untilFirstQuestionMs);  // the 100 ms slide, then the first sign
        ASSERT_EQ(app.scene(), c.scene);

        json expected = json::array();
        // A wrong answer after 1.5 s, then a right one to the next sign after 0.8 s.
        json s = app.state()["scene_state"];
        app.advance(1500);
        app.ok({{"op", "tap"}, {"text", label(wrongChoice(s))}});
        expected.push_back({{"mode", c.mode},
                            {"asked", s["right_answer"]},
                            {"answered", wrongChoice(s)},
                            {"correct", 0},
                            {"answer_ms", 1500},
                            {"day", "2024-05-10"}});
        app.advance(c.afterWrongMs);  // the mark fades and the next sign comes
        s = app.state()["scene_state"];
        app.advance(800);
        app.ok({{"op", "tap"}, {"text", label(s["right_answer"])}});
        expected.push_back({{"mode", c.mode},
                            {"asked", s["right_answer"]},
                            {"answered", s["right_answer"]},
                            {"correct", 1},
                            {"answer_ms", 800},
                            {"day", "2024-05-10"}});

        // The times are the virtual clock's, to the frame the tap fell in.
        json got = history(app);
        ASSERT_EQ(got.size(), 2u) << got.dump();
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(got[i]["answer_ms"].get<double>(), expected[i]["answer_ms"].get<double>(), 17);
            got[i]["answer_ms"] = expected[i]["answer_ms"];
        }
        EXPECT_EQ(got, expected);
        const auto& summary = quindle::appModel().history->summary();
        EXPECT_EQ(summary.memoryOf(expected[0]["asked"]).box, 1);
        EXPECT_EQ(summary.memoryOf(expected[1]["asked"]).box, 2);
    }
}

}  // namespace
