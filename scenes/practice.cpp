// Practice: the letter quiz without a clock. One sign at a time with four choices; the ticks and
// crosses are counted in the bar at the bottom, and the letters come round again pass after pass.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "model/history.h"
#include "model/myapp.h"
#include "model/utility.h"
#include "scenes/home_button.h"
#include "scenes/letter_question.h"
#include "scenes/scene_table.h"

namespace quindle {
namespace {

constexpr int kLetters = 26;
constexpr float kCountSize = 50;
constexpr float kIconSize = 50;  // the tick and the cross
constexpr float kCountGap = 6;   // between an icon and its count, and before the right edge

class Practice final : public eng::Scene {
    eng::Text* rightLabel_ = nullptr;
    eng::Text* wrongLabel_ = nullptr;
    eng::Group* questionLayer_ = nullptr;
    QuestionView question_;

    std::vector<std::string> letters_;
    std::vector<std::string> choices_;
    std::string answer_;
    int questionNo_ = 0;
    int rightCount_ = 0, wrongCount_ = 0;
    double shownAt_ = 0;   // when the question came up: its answers' time counts from here
    float countRoom_ = 0;  // the width each count may take

    // The fade of the mark now shown. Every answer restarts it, so the quiz moves on once, when
    // the newest mark has faded, and no letter of the order is skipped.
    eng::TaskId markFade_ = 0;
    // From the first question until the screen is left: nothing pending acts outside it.
    bool active_ = false;
    bool leaving_ = false;

    float width() { return float(engine().area().width); }
    float height() { return float(engine().area().height); }
    const std::string& font() { return myapp().fontBold; }

    void create() override {
        eng::Group& v = view();
        auto* bg = v.add<eng::Image>("images/bg_3dwood.png", width(), height());
        bg->x = width() / 2, bg->y = height() / 2;

        addHomeButton(v, engine().stage(), "home", 60, width() - 40, 100, [this] { go_home(); });

        auto* bar = v.add<eng::Image>("images/wood_panel.png", width(), 60);
        bar->x = width() / 2, bar->y = height() - 30;
        // Each count starts just right of its icon, with room for three digits before the next
        // icon or the edge; a longer count shrinks into that room.
        auto* tick = v.add<eng::Image>("images/tick.png", kIconSize, kIconSize);
        tick->x = 30, tick->y = height() - 30;
        rightLabel_ = addCount("rightText", tick->x + kIconSize / 2 + kCountGap);
        countRoom_ = threeDigits();
        auto* cross = v.add<eng::Image>("images/cross.png", kIconSize, kIconSize);
        cross->x = std::min(width() - 100, width() - kCountGap - countRoom_ - kCountGap - kIconSize / 2);
        cross->y = height() - 30;
        wrongLabel_ = addCount("wrongText", cross->x + kIconSize / 2 + kCountGap);

        questionLayer_ = v.add<eng::Group>();
        questionLayer_->name = "question_group";
    }

    eng::Text* addCount(const char* name, float left) {
        auto* t = view().add<eng::Text>("0", font(), kCountSize, eng::Color::rgb(255, 0, 0));
        t->name = name;
        t->anchorX = 0;
        t->x = left, t->y = height() - 30;
        return t;
    }
    // How wide "888" draws: the widest three digits (a guess without a renderer to measure with).
    float threeDigits() {
        eng::Text probe("888", font(), kCountSize, {});
        return probe.width() > 0 ? probe.width() : 0.6f * 3 * kCountSize;
    }
    void showCount(eng::Text* label, int count) {
        label->setScale(1);
        label->setText(std::to_string(count));
        fitWidth(label, countRoom_);
    }

    void show(eng::Phase phase) override {
        if (phase != eng::Phase::Did) return;
        letters_ = alphabet();
        shuffle_list(letters_, engine().random());
        questionNo_ = 0;
        rightCount_ = wrongCount_ = 0;
        showCount(rightLabel_, 0);
        showCount(wrongLabel_, 0);
        active_ = true;
        practice_start();
    }

    void hide(eng::Phase) override {
        active_ = false;
        tasks().cancel(markFade_);
        CleanGroup(questionLayer_);
    }

    void practice_start() {
        ++questionNo_;
        answer_ = letters_[size_t(questionNo_ - 1)];
        choices_ = initQuestionList(answer_, engine().random());
        display_quindle();
    }

    void display_quindle() {
        question_ = drawQuestion(engine(), *questionLayer_, font(), answer_, choices_, QuestionLayout{200, 350},
                                 [this](const std::string& letter) { check_answer(letter); });
        shownAt_ = engine().now();
    }

    void check_answer(const std::string& letter) {
        if (!active_) return;
        const bool right = letter == answer_;
        recordAnswer("practice", answer_, letter, engine().now() - shownAt_);
        if (right) {
            myapp().play("good");
            showCount(rightLabel_, ++rightCount_);
        } else {
            myapp().play("bad");
            showCount(wrongLabel_, ++wrongCount_);
        }
        // A mark still fading from an earlier answer to this question gives way to this one.
        tasks().cancel(markFade_);
        (right ? question_.wrongImage : question_.rightImage)->alpha = 0;
        markFade_ = tasks().hold(
            flashMark(engine(), right ? question_.rightImage : question_.wrongImage, [this] { practice_next(); }));
    }

    void practice_next() {
        markFade_ = 0;
        if (!active_) return;
        CleanGroup(questionLayer_);
        if (questionNo_ >= kLetters) newPass();
        practice_start();
    }

    // After the 26th letter the quiz goes round again in a new order, the counts running on. The
    // new order never opens with the letter just asked, so no sign comes twice in a row.
    void newPass() {
        const std::string last = letters_.back();
        shuffle_list(letters_, engine().random());
        if (letters_.front() == last)
            std::swap(letters_[0], letters_[size_t(engine().random().between(1, kLetters - 1))]);
        questionNo_ = 0;
    }

    void go_home() {
        if (leaving_) return;
        leaving_ = true;
        active_ = false;
        tasks().cancel(markFade_);
        myapp().play("drop1");
        engine().director().gotoScene("scr_main", eng::Effect::SlideLeft, 100);
        engine().director().removeScene(name());
    }

    nlohmann::json state() const override {
        return {{"letter_list", letters_},   {"question_no", questionNo_}, {"right_answer", answer_},
                {"question_list", choices_}, {"right_count", rightCount_}, {"wrong_count", wrongCount_}};
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newPractice() { return std::make_unique<Practice>(); }

}  // namespace quindle
