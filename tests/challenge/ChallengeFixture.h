// One challenge game through the driver, as a player meets it: the menu's play button, the slide,
// then time counted from the moment the screen has been shown.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DriverProcess.h"

namespace challenge_test {

using nlohmann::json;

constexpr double kFrameMs = 1000.0 / 30;  // every game runs at --fps 30: one count-up step a frame

class Game {
public:
    explicit Game(std::vector<std::string> args = {}, std::string documents = "")
        : app(withFps(std::move(args)), documents) {}

    // From the menu into the challenge; the slide of 100 ms ends with the screen shown.
    void open() {
        to(500);
        app.tapImage("button/btn_play.png");
        shownAt = now + 100;
        to(shownAt);
        ASSERT_EQ(app.scene(), "scr_quindle_challenge");
    }
    // To `s` seconds after the screen was shown.
    void at(double s) { to(shownAt + s * 1000); }
    void frames(int n) { to(now + n * kFrameMs); }
    void to(double t) { now = app.ok({{"op", "advance"}, {"ms", std::max(0.0, t - now)}})["t"]; }

    json scene() { return app.state()["scene_state"]; }
    std::string text(const std::string& name) {
        json o = app.cmd({{"op", "find"}, {"name", name}});
        return o.value("ok", false) ? o["object"].value("text", "") : "(none)";
    }
    bool shows(const std::string& name) { return app.has({{"name", name}}); }
    // Taps the button of the right letter, or of the first wrong one.
    void answer(bool right) {
        json s = scene();
        std::string want = s["right_answer"];
        for (const std::string l : s["question_list"])
            if ((l == want) == right) {
                app.tapText(std::string(1, char(l[0] - 'a' + 'A')) + " " + l);
                return;
            }
        ADD_FAILURE() << "no such choice in " << s.dump();
    }
    // The resource paths of the sounds played since the last call, with their times after showing.
    std::vector<std::pair<std::string, double>> sounds() {
        std::vector<std::pair<std::string, double>> out;
        const json played = app.events()["sounds"];
        for (auto& s : played) out.emplace_back(s["file"], s["t"].get<double>() - shownAt);
        return out;
    }
    size_t particles(const std::string& image = "") {
        size_t n = 0;
        for (auto& o : app.tree())
            if (o["kind"] == "particle" && (image.empty() || o["image"] == image)) ++n;
        return n;
    }

    qtest::DriverProcess app;
    double now = 0, shownAt = 0;

private:
    static std::vector<std::string> withFps(std::vector<std::string> args) {
        args.insert(args.end(), {"--fps", "30"});
        return args;
    }
};

}  // namespace challenge_test
