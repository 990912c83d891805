// Review: a round like practice on the signs the history says are due or weak, each with the
// signs the learner takes it for as the wrong choices, until every one has been answered right.
// A wrong answer shows the right hand beside the chosen one for a moment, each with what marks it
// out, before the round goes on.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "model/History.h"
#include "model/ProgressTexts.h"
#include "model/ReviewRound.h"
#include "model/Signs.h"
#include "model/Translations.h"
#include "model/Utility.h"
#include "scenes/HomeButton.h"
#include "scenes/LetterQuestion.h"
#include "scenes/ProgressLook.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"
#include "scenes/SignComparison.h"

namespace quindle {
namespace {

class Review final : public Screen {
public:
    explicit Review(Model& model) : Screen(model) {}

    eng::Group* questionLayer_ = nullptr;
    eng::Text* leftLabel_ = nullptr;
    QuestionView question_;
    ReviewRound round_{{}};
    std::vector<std::string> asked_;  // the round's signs as it began
    std::vector<std::string> choices_;
    std::string answer_;
    double shownAt_ = 0;
    int rightCount_ = 0, wrongCount_ = 0;
    eng::TaskId pending_ = 0;  // the mark's fade or the comparison's wait
    bool answered_ = false;    // this question has had its answer

    eng::Text* caption(eng::Group& g, const std::string& s, float size, float x, float y, float room) {
        auto* t = outlinedText(g, s, size, x, y, 1.5f);
        fitWidth(*t, room);
        return t;
    }

    void create() override {
        eng::Group& v = view();
        auto* bg = v.add<eng::Image>("images/bg_3dwood.png", width(), height());
        bg->x = width() / 2, bg->y = height() / 2;

        addHomeButton(v, engine().stage(), "home", 60, width() - 40, 100, [this] { go_home(); });

        auto* title = caption(v, text("review"), 22, 0, 40, width() - 80);
        title->anchorX = 0;
        title->x = 12;
        leftLabel_ = caption(v, "", 16, 0, 70, width() - 90);
        leftLabel_->anchorX = 0;
        leftLabel_->x = 12;
        leftLabel_->name = "review_left";

        questionLayer_ = v.add<eng::Group>();
        questionLayer_->name = "question_group";

        const History* h = model().history.get();
        if (h) asked_ = signsToReview(h->summary(), model().wallNowMs());
        round_ = ReviewRound(asked_);
    }

    void show(eng::Phase phase) override {
        if (phase != eng::Phase::Did) return;
        next();
    }

    void hide(eng::Phase) override {
        tasks().cancel(pending_);
        CleanGroup(questionLayer_);
    }

    void next() {
        pending_ = 0;
        CleanGroup(questionLayer_);
        leftLabel_->setText(round_.done() ? ""
                                          : std::to_string(round_.total() - round_.left() + 1) + " / " +
                                                std::to_string(round_.total()));
        if (round_.done()) {
            finish();
            return;
        }
        answer_ = round_.current();
        choices_ = reviewWrongChoices(model().history->summary(), answer_, engine().random());
        choices_.push_back(answer_);
        shuffle_list(choices_, engine().random());
        question_ = drawQuestion(engine(), *questionLayer_, font(), answer_, choices_,
                                 QuestionLayout{200, 350, 0, model().leftHanded},
                                 [this](const std::string& sign) { check_answer(sign); });
        answered_ = false;
        shownAt_ = engine().now();
    }

    // The end of the round, or a round with nothing to ask.
    void finish() {
        answer_.clear();
        choices_.clear();
        const bool none = asked_.empty();
        const float cx = width() / 2, cy = height() / 2 - 40;
        if (!none) {
            auto* tick = questionLayer_->add<eng::Image>("images/tick.png", 80, 80);
            tick->x = cx, tick->y = cy - 60;
        }
        caption(*questionLayer_, text(none ? "nothing_due" : "review_done"), 22, cx, cy + 10, width() - 30)->name =
            "review_message";
    }

    void check_answer(const std::string& sign) {
        if (answered_ || leaving()) return;
        answered_ = true;
        const bool right = sign == answer_;
        recordAnswer("review", answer_, sign, engine().now() - shownAt_);
        round_.answer(right);
        ++(right ? rightCount_ : wrongCount_);
        model().play(right ? "good" : "bad");
        if (right) {
            pending_ = tasks().hold(flashMark(engine(), question_.rightImage, [this] { next(); }));
            return;
        }
        compare(sign);
        pending_ = tasks().hold(engine().after(kComparisonMs, [this] { next(); }));
    }

    // The right hand and the chosen one side by side, below the home button.
    void compare(const std::string& chosen) {
        CleanGroup(questionLayer_);
        drawSignComparison(*questionLayer_, width(), 262, font(), answer_, chosen, lang());
    }

    void go_home() {
        if (leaving()) return;
        tasks().cancel(pending_);
        leaveTo("scr_progress");
    }

    nlohmann::json state() const override {
        return {{"review_list", asked_}, {"right_answer", answer_},    {"question_list", choices_},
                {"left", round_.left()}, {"right_count", rightCount_}, {"wrong_count", wrongCount_}};
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newReview(Model& model) { return std::make_unique<Review>(model); }

}  // namespace quindle
