// The frame of the word-reading screen while a word is spelled at 8 letters a second (the hand
// moving from shape to shape, each in-between pose a new mesh), update and software render at
// 640 x 1024, headless; beside it, in the same run, the frame of the sign card playing J's
// movement (the card's live hand), the anchor. Prints percentiles in microseconds and the ratios.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/HeadlessApp.h"
#include "model/Model.h"
#include "model/WordAnswers.h"

namespace {

namespace fs = std::filesystem;

double at(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

struct Frames {
    std::vector<double> total;
    void add(const bench::FrameTimes& t) { total.push_back(t.update + t.render); }
};

void print(const char* name, const Frames& f) {
    std::printf("%-44s %4zu frames: median %8.0f us, p90 %8.0f, max %8.0f (median / 16.7 ms budget %.2f)\n", name,
                f.total.size(), at(f.total, 0.5), at(f.total, 0.9), at(f.total, 1.0),
                at(f.total, 0.5) / (bench::kFrameMs * 1000));
}

}  // namespace

int main() {
#ifdef QUINDLE_SANITIZED
    std::printf("note: a sanitized build; build bench/ without QUINDLE_SANITIZE for figures\n");
#endif
    std::printf("build: %s\n", QUINDLE_BUILD_TYPE);
    const std::string docs = (fs::temp_directory_path() / "quindle-bench-words").string();
    fs::remove_all(docs);
    fs::create_directories(docs);
    Frames card, words, wordsFirst;
    {
        bench::HeadlessApp app(QUINDLE_ASSETS, docs);
        eng::Engine& e = app.engine();
        quindle::WordSettings s;
        s.speed = 8;
        s.autoplay = true;
        quindle::storeWordSettings(s);
        for (int round = 0; round < 3; ++round) {
            // The anchor: the card of J, its movement playing (the hand painted every frame it moves).
            quindle::appModel().imageNo = 10;
            e.director().gotoScene("scr_quindle_content", eng::Effect::None, 0);
            e.safePoint();
            for (int i = 0; i < 10; ++i) app.frame();  // its mesh made
            for (int i = 0; i < 90; ++i) card.add(app.frame());
            e.director().gotoScene("scr_main", eng::Effect::None, 0);
            e.director().removeScene("scr_quindle_content");
            e.safePoint();
            app.frame();

            // Words spelled at 8 a second: each word's first frame apart (its letters' meshes are
            // made then), then every frame while it plays; the screen opened again for the next.
            e.director().gotoScene("scr_words", eng::Effect::None, 0);
            e.safePoint();
            for (int w = 0; w < 4; ++w) {
                wordsFirst.add(app.frame());
                for (int i = 0; i < 120; ++i) {
                    const nlohmann::json st = e.director().current()->state();
                    if (st.value("phase", "") != "playing") break;
                    words.add(app.frame());
                }
                e.director().gotoScene("scr_main", eng::Effect::None, 0);
                e.director().removeScene("scr_words");
                e.safePoint();
                app.frame();
                e.director().gotoScene("scr_words", eng::Effect::None, 0);
                e.safePoint();
            }
            e.director().gotoScene("scr_main", eng::Effect::None, 0);
            e.director().removeScene("scr_words");
            e.safePoint();
            app.frame();
        }
    }
    print("sign card, J moving (anchor)", card);
    print("word reading, 8 letters/s, while spelling", words);
    print("word reading, a word's first frame", wordsFirst);
    std::printf("ratio word frame / card frame: median %.2f, p90 %.2f\n", at(words.total, 0.5) / at(card.total, 0.5),
                at(words.total, 0.9) / at(card.total, 0.9));
    fs::remove_all(docs);
    return 0;
}
