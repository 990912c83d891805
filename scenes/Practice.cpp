// Practice: the sign quiz without a clock, on the letters, the numbers or both, as the player
// chooses at the top. One sign at a time with four choices; the ticks and crosses are counted in
// the bar at the bottom, and the signs come round again pass after pass. After a wrong answer's
// mark the right sign stands beside the chosen one for a moment.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "model/History.h"
#include "model/Translations.h"
#include "model/Utility.h"
#include "scenes/HomeButton.h"
#include "scenes/LetterQuestion.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"
#include "scenes/SignComparison.h"

namespace quindle {
namespace {

constexpr float kCountSize = 50;
constexpr float kIconSize = 50;  // the tick and the cross
constexpr float kCountGap = 6;   // between an icon and its count, and before the right edge

enum class Asks { Letters, Numbers, Both };

struct AskChoice {
    Asks asks;
    const char* name;  // of its button, and in the driver's state
    const char* text;  // its label's key in the text table
};
constexpr AskChoice kAskChoices[] = {
    {Asks::Letters, "letters", "Letters"}, {Asks::Numbers, "numbers", "Numbers"}, {Asks::Both, "both", "Both"}};

// What practice asks, kept for the run of the app: the letters until the player chooses.
Asks asked = Asks::Letters;

std::vector<std::string> signsOf(Asks a) {
    std::vector<std::string> out;
    if (a != Asks::Numbers) out = alphabet();
    if (a != Asks::Letters)
        for (const std::string& n : numbers()) out.push_back(n);
    return out;
}

const char* nameOf(Asks a) {
    for (const AskChoice& c : kAskChoices)
        if (c.asks == a) return c.name;
    return "";
}

class Practice final : public Screen {
public:
    explicit Practice(Model& model) : Screen(model) {}

    eng::Text* rightLabel_ = nullptr;
    eng::Text* wrongLabel_ = nullptr;
    eng::Group* questionLayer_ = nullptr;
    QuestionView question_;
    std::vector<eng::Button*> choiceButtons_;

    std::vector<std::string> letters_;
    std::vector<std::string> choices_;
    std::string answer_;
    std::string lastWrong_;   // the newest answer to this question, when it was wrong
    bool comparing_ = false;  // the right sign and the chosen one are shown
    int questionNo_ = 0;
    int rightCount_ = 0, wrongCount_ = 0;
    double shownAt_ = 0;   // when the question came up: its answers' time counts from here
    float countRoom_ = 0;  // the width each count may take

    // The fade of the mark now shown. Every answer restarts it, so the quiz moves on once, when
    // the newest mark has faded, and no letter of the order is skipped.
    eng::TaskId markFade_ = 0;
    // From the first question until the screen is left: nothing pending acts outside it.
    bool active_ = false;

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

        addChoices(v);

        questionLayer_ = v.add<eng::Group>();
        questionLayer_->name = "question_group";
    }

    // Letters, numbers, both: three buttons across the top, above the home button; the one chosen
    // stands out.
    void addChoices(eng::Group& v) {
        const float left = 8, right = width() - 8, gap = 4;
        const float each = (right - left - 2 * gap) / 3;
        for (size_t i = 0; i < std::size(kAskChoices); ++i) {
            const AskChoice& c = kAskChoices[i];
            eng::ButtonOptions o;
            o.name = std::string("ask_") + c.name;
            o.defaultFile = "images/wood_panel.png";
            o.width = each, o.height = 34;
            o.label = translations(c.text, lang());
            o.font = font();
            o.fontSize = 15;
            const Asks a = c.asks;
            o.onRelease = [this, a](const eng::TouchEvent&) { choose(a); };
            auto* b = v.add<eng::Button>(engine().stage(), o);
            b->x = left + each / 2 + float(i) * (each + gap), b->y = 40;
            if (eng::Text* t = b->label()) fitWidth(t, each - 10);
            choiceButtons_.push_back(b);
        }
        markChoice();
    }
    void markChoice() {
        for (size_t i = 0; i < choiceButtons_.size(); ++i) {
            const bool on = kAskChoices[i].asks == asked;
            if (eng::Image* p = choiceButtons_[i]->picture()) p->alpha = on ? 1.0f : 0.4f;
            if (eng::Text* t = choiceButtons_[i]->label())
                t->color = on ? eng::Color::rgb(255, 214, 80) : eng::Color{1, 1, 1, 0.8f};
        }
    }
    // Another choice starts a new order of its signs at once; the counts run on.
    void choose(Asks a) {
        if (!active_ || a == asked) return;
        model().play("drop1");
        asked = a;
        markChoice();
        tasks().cancel(markFade_);
        markFade_ = 0;
        CleanGroup(questionLayer_);
        letters_ = signsOf(asked);
        shuffle_list(letters_, engine().random());
        questionNo_ = 0;
        practice_start();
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
        letters_ = signsOf(asked);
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
        comparing_ = false;
        lastWrong_.clear();
        ++questionNo_;
        answer_ = letters_[size_t(questionNo_ - 1)];
        choices_ = initQuestionList(answer_, engine().random());
        display_quindle();
    }

    void display_quindle() {
        question_ = drawQuestion(engine(), *questionLayer_, font(), answer_, choices_,
                                 QuestionLayout{200, 350, 0, model().leftHanded},
                                 [this](const std::string& letter) { check_answer(letter); });
        shownAt_ = engine().now();
    }

    void check_answer(const std::string& letter) {
        if (!active_ || comparing_) return;
        const bool right = letter == answer_;
        lastWrong_ = right ? "" : letter;
        recordAnswer("practice", answer_, letter, engine().now() - shownAt_);
        if (right) {
            model().play("good");
            showCount(rightLabel_, ++rightCount_);
        } else {
            model().play("bad");
            showCount(wrongLabel_, ++wrongCount_);
        }
        // A mark still fading from an earlier answer to this question gives way to this one.
        tasks().cancel(markFade_);
        (right ? question_.wrongImage : question_.rightImage)->alpha = 0;
        markFade_ = tasks().hold(
            flashMark(engine(), right ? question_.rightImage : question_.wrongImage, [this] { afterMark(); }));
    }

    // The newest answer wrong: the right sign beside the chosen one, then the next question.
    void afterMark() {
        markFade_ = 0;
        if (!active_) return;
        if (lastWrong_.empty()) {
            practice_next();
            return;
        }
        CleanGroup(questionLayer_);
        question_ = {};
        comparing_ = true;
        drawSignComparison(*questionLayer_, width(), 262, font(), answer_, lastWrong_, lang());
        markFade_ = tasks().hold(engine().after(kComparisonMs, [this] { practice_next(); }));
    }

    void practice_next() {
        markFade_ = 0;
        if (!active_) return;
        CleanGroup(questionLayer_);
        if (questionNo_ >= int(letters_.size())) newPass();
        practice_start();
    }

    // After the 26th letter the quiz goes round again in a new order, the counts running on. The
    // new order never opens with the letter just asked, so no sign comes twice in a row.
    void newPass() {
        const std::string last = letters_.back();
        shuffle_list(letters_, engine().random());
        if (letters_.front() == last)
            std::swap(letters_[0], letters_[size_t(engine().random().between(1, int(letters_.size()) - 1))]);
        questionNo_ = 0;
    }

    void go_home() {
        if (leaving()) return;
        active_ = false;
        tasks().cancel(markFade_);
        leaveTo("scr_main");
    }

    nlohmann::json state() const override {
        return {{"letter_list", letters_},   {"question_no", questionNo_}, {"right_answer", answer_},
                {"question_list", choices_}, {"right_count", rightCount_}, {"wrong_count", wrongCount_},
                {"asks", nameOf(asked)},     {"comparing", comparing_}};
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newPractice(Model& model) { return std::make_unique<Practice>(model); }

}  // namespace quindle
