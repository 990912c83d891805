// Practice: the letter quiz without a clock. One sign at a time with four choices; the ticks and
// crosses are counted in the bar at the bottom, and the letters come round again pass after pass.
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "app/myapp.h"
#include "app/utility.h"
#include "scenes/letter_question.h"
#include "scenes/scene_table.h"
#include "ui/Button.h"

namespace quindle {
namespace {

constexpr int kLetters = 26;
constexpr float kCountSize = 50;

class Practice final : public eng::Scene {
    eng::Text* rightText = nullptr;
    eng::Text* wrongText = nullptr;
    eng::Group* question_group = nullptr;
    QuestionView question;

    std::vector<std::string> letter_list;
    std::vector<std::string> question_list;
    std::string right_answer;
    int question_no = 0;
    int right_count = 0, wrong_count = 0;

    // The fade of the mark now shown. Every answer restarts it, so the quiz moves on once, when
    // the newest mark has faded, and no letter of the order is skipped.
    eng::TaskId markFade = 0;
    // From the first question until the screen is left: nothing pending acts outside it.
    bool active = false;
    bool leaving = false;

    float W() { return float(engine().area().width); }
    float H() { return float(engine().area().height); }
    const std::string& font() { return myapp().fontBold; }

    void create() override {
        eng::Group& v = view();
        auto* bg = v.add<eng::Image>("images/bg_3dwood.png", W(), H());
        bg->x = W() / 2, bg->y = H() / 2;

        eng::ButtonOptions o;
        o.name = "home";
        o.defaultFile = "button/btn_home.png";
        o.overFile = "button/btn_home_ovr.png";
        o.width = o.height = 60;
        o.onRelease = [this](const eng::TouchEvent&) { go_home(); };
        auto* home = v.add<eng::Button>(engine().stage(), o);
        home->x = W() - 40, home->y = 100;

        auto* bar = v.add<eng::Image>("images/wood_panel.png", W(), 60);
        bar->x = W() / 2, bar->y = H() - 30;
        auto* tick = v.add<eng::Image>("images/tick.png", 50, 50);
        tick->x = 30, tick->y = H() - 30;
        rightText = v.add<eng::Text>("0", font(), kCountSize, eng::Color::rgb(255, 0, 0));
        rightText->name = "rightText";
        rightText->x = 80, rightText->y = H() - 30;
        auto* cross = v.add<eng::Image>("images/cross.png", 50, 50);
        cross->x = W() - 100, cross->y = H() - 30;
        wrongText = v.add<eng::Text>("0", font(), kCountSize, eng::Color::rgb(255, 0, 0));
        wrongText->name = "wrongText";
        wrongText->x = W() - 50, wrongText->y = H() - 30;

        question_group = v.add<eng::Group>();
        question_group->name = "question_group";
    }

    void show(eng::Phase phase) override {
        if (phase != eng::Phase::Did) return;
        letter_list = alphabet();
        shuffle_list(letter_list, engine().random());
        question_no = 0;
        right_count = wrong_count = 0;
        rightText->setText("0");
        wrongText->setText("0");
        active = true;
        practice_start();
    }

    void hide(eng::Phase) override {
        active = false;
        tasks().cancel(markFade);
        CleanGroup(question_group);
    }

    void practice_start() {
        ++question_no;
        right_answer = letter_list[size_t(question_no - 1)];
        question_list = init_question_list(right_answer, engine().random());
        display_quindle();
    }

    void display_quindle() {
        question =
            display_question(engine(), *question_group, font(), right_answer, question_list, QuestionLayout{200, 350},
                             [this](const std::string& letter) { check_answer(letter); });
    }

    void check_answer(const std::string& letter) {
        if (!active) return;
        const bool right = letter == right_answer;
        if (right) {
            myapp().play("good");
            rightText->setText(std::to_string(++right_count));
        } else {
            myapp().play("bad");
            wrongText->setText(std::to_string(++wrong_count));
        }
        // A mark still fading from an earlier answer to this question gives way to this one.
        tasks().cancel(markFade);
        (right ? question.wrongImage : question.rightImage)->alpha = 0;
        markFade = tasks().hold(
            flash_mark(engine(), right ? question.rightImage : question.wrongImage, [this] { practice_next(); }));
    }

    void practice_next() {
        markFade = 0;
        if (!active) return;
        CleanGroup(question_group);
        if (question_no >= kLetters) newPass();
        practice_start();
    }

    // After the 26th letter the quiz goes round again in a new order, the counts running on. The
    // new order never opens with the letter just asked, so no sign comes twice in a row.
    void newPass() {
        const std::string last = letter_list.back();
        shuffle_list(letter_list, engine().random());
        if (letter_list.front() == last)
            std::swap(letter_list[0], letter_list[size_t(engine().random().between(1, kLetters - 1))]);
        question_no = 0;
    }

    void go_home() {
        if (leaving) return;
        leaving = true;
        active = false;
        tasks().cancel(markFade);
        myapp().play("drop1");
        engine().director().gotoScene("scr_main", eng::Effect::SlideLeft, 100);
        engine().director().removeScene(name());
    }

    nlohmann::json state() const override {
        return {{"letter_list", letter_list},     {"question_no", question_no}, {"right_answer", right_answer},
                {"question_list", question_list}, {"right_count", right_count}, {"wrong_count", wrong_count}};
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newPractice() { return std::make_unique<Practice>(); }

}  // namespace quindle
