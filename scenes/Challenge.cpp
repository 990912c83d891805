// The timed challenge: three lights, then signs to name against a burning fuse; at the end the
// explosion, the game-over panel (home, or play again), the level record and the total-score upload.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/particles/Particles.h"
#include "engine/ui/Button.h"
#include "model/History.h"
#include "model/Translations.h"
#include "model/Utility.h"
#include "net/RankingRequests.h"
#include "scenes/ChallengeEffects.h"
#include "scenes/HomeButton.h"
#include "scenes/LetterQuestion.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"

namespace quindle {
namespace {

constexpr int kLetters = 26;
constexpr int kStartLights = 3;
constexpr int kClockStart = 20;
constexpr int kPoints = 100;
constexpr double kStepMs = 1000;
// The count-up: 500 ms at 30 frames a second, so 500 / 30 steps of 6 % of the target.
constexpr double kCountUpMs = 500, kCountUpHz = 30;
constexpr float kRopeLength = 200, kRopeHeight = 10, kRopeLeft = 80, kBurnPerStep = 9.9f;
constexpr float kSparkStartX = 280;
constexpr float kTimerX = 50, kTimerW = 80;  // the alarm clock's centre and width
constexpr float kClockFace = 38;             // the widest the digits stand inside its rim
constexpr float kScorePillW = 150;
constexpr float kPanelTextWidth = 236;  // inside the 250-wide black box's frame

// The level a game counts for: 1 when the screen is first loaded in this run of the app, then
// the last level completed.
int currentLevel = 1;

std::string sevenDigits(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%07lld", v);
    return buf;
}

class Challenge final : public Screen {
public:
    explicit Challenge(Model& model) : Screen(model) {}

public:
    ~Challenge() override = default;

private:
    enum class GameState { Ready, Countdown, Playing, Over, Left };

    // Objects of the screen; the layers' contents are rebuilt per question and per game.
    eng::Text* score_ = nullptr;
    eng::Text* clock_ = nullptr;
    eng::Image* lights_[kStartLights] = {};  // red, yellow, green
    eng::Group* questionLayer_ = nullptr;
    eng::Group* fuseLayer_ = nullptr;
    eng::Image* bomb_ = nullptr;
    eng::Image* rope_ = nullptr;
    QuestionView question_;
    std::unique_ptr<eng::ParticleSystem> particles_;

    // The game.
    GameState gameState_ = GameState::Ready;
    std::vector<std::string> letters_;
    std::vector<std::string> choices_;
    std::string answer_;
    double shownAt_ = 0;  // when the question came up: its answers' time counts from here
    int questionNo_ = 0;
    int gameScore_ = 0;
    int startCount_ = kStartLights;
    int gameTime_ = kClockStart;
    long long totalScore_ = 0;
    float ropeWidth_ = kRopeLength;
    float sparkX_ = kSparkStartX;

    eng::TaskId frameTask_ = 0, gameStart_ = 0, gameTimer_ = 0, countUp_ = 0;
    eng::TaskId rightFade_ = 0, wrongFade_ = 0;
    // Only the newest answer's mark moves the game on; an older mark just finishes its fade.
    unsigned answerNo_ = 0;

    float ropeY() { return height() - 15; }

    void create() override {
        particles_ = std::make_unique<eng::ParticleSystem>(engine().random(), &engine().audio());
        eng::Group& v = view();
        auto* bg = v.add<eng::Image>("images/bg_3dwood.png", width(), height());
        bg->x = width() / 2, bg->y = height() / 2;
        auto* bar = v.add<eng::Image>("images/wood_panel.png", width() + 10, 60);
        bar->x = width() / 2, bar->y = 100;
        auto* scoreBar = v.add<eng::Image>("images/score_bar.png", kScorePillW, 50);
        scoreBar->x = width() / 2, scoreBar->y = 100;
        score_ = v.add<eng::Text>("0", font(), 30, eng::Color::rgb(255, 0, 0));
        score_->name = "scoreText";
        score_->x = width() / 2, score_->y = 100;
        auto* timer = v.add<eng::Image>("images/timer_img.png", kTimerW, 100);
        timer->x = kTimerX, timer->y = 190;
        clock_ = v.add<eng::Text>("", font(), 45, eng::Color::rgb(255, 0, 0));
        clock_->name = "game_time_text";
        clock_->x = kTimerX, clock_->y = 200;
        const char* names[kStartLights] = {"red_light", "yellow_light", "green_light"};
        for (int i = 0; i < kStartLights; ++i) {
            lights_[i] = v.add<eng::Image>(std::string("images/") + names[i] + ".png");
            lights_[i]->name = names[i];
            lights_[i]->x = width() - 80, lights_[i]->y = 150;
            lights_[i]->visible = false;
        }
        addHomeButton(v, engine().stage(), "home", 60, width() - 40, 100, [this] { go_home(); });

        // Both layers move with the screen; they are empty during both slides anyway (nothing is
        // in them until 4 s after the slide in, and go_home empties them before the slide out).
        questionLayer_ = v.add<eng::Group>();
        questionLayer_->name = "question_group";
        fuseLayer_ = v.add<eng::Group>();
        fuseLayer_->name = "fuse_group";
        // Above everything, the game-over panel included.
        overlay("particles").add<eng::ParticleLayer>(particles_.get());
    }

    void show(eng::Phase phase) override {
        if (phase == eng::Phase::Will) {
            letters_ = alphabet();
            shuffle_list(letters_, engine().random());
            questionNo_ = 0;
            create_effects(*particles_, engine().audio(), width(), height());
            frameTask_ = tasks().hold(engine().scheduler().onFrame([this](double dtMs) {
                // Every frame, so a resized window's strips count as screen too.
                const eng::ContentArea& a = engine().area();
                particles_->setScreenBounds(a.screenLeft(), a.screenTop(), a.screenRight(), a.screenBottom());
                particles_->update(dtMs);
            }));
        } else {
            practice_start();
        }
    }

    void hide(eng::Phase phase) override {
        if (phase != eng::Phase::Did) return;
        stopGame();
        tasks().cancel(frameTask_);
        particles_->clear();
    }

    nlohmann::json state() const override {
        static const char* stages[] = {"ready", "countdown", "playing", "over", "left"};
        return {{"game_score", gameScore_},
                {"game_time", gameTime_},
                {"question_no", questionNo_},
                {"letter_list", letters_},
                {"right_answer", answer_},
                {"question_list", choices_},
                {"start_count", startCount_},
                {"current_level", currentLevel},
                {"total_score", totalScore_},
                {"game_state", stages[int(gameState_)]},
                {"particles", particles_ ? particles_->particleCount() : 0}};
    }

    // Everything of a game that could still act: timers, the count-up, the marks' fades, and the
    // contents of both layers.
    void stopGame() {
        gameState_ = GameState::Left;
        tasks().cancel(gameStart_);
        tasks().cancel(gameTimer_);
        tasks().cancel(countUp_);
        tasks().cancel(rightFade_);
        tasks().cancel(wrongFade_);
        CleanGroup(questionLayer_);
        CleanGroup(fuseLayer_);
        bomb_ = rope_ = nullptr;
        question_ = {};
    }

    void practice_start() {
        questionNo_ = 0;
        startCount_ = kStartLights;
        gameTime_ = kClockStart;
        gameScore_ = 0;
        gameState_ = GameState::Countdown;
        gameStart_ = tasks().hold(engine().every(kStepMs, [this] {
            if (startCount_ > 0) {
                show_start_light(startCount_);
                --startCount_;
                return;
            }
            for (eng::Image* l : lights_) l->visible = false;
            tasks().cancel(gameStart_);
            start_game_clock();
            makeFuse();
            gameState_ = GameState::Playing;
            questionNo_ = 1;
            init_questions();
            display_quindle();
        }));
    }

    void show_start_light(int n) {
        model().play("drop1");
        // n counts down 3, 2, 1: red, yellow, green.
        if (n >= 1 && n <= kStartLights) lights_[kStartLights - n]->visible = true;
    }

    void makeFuse() {
        bomb_ = fuseLayer_->add<eng::Image>("images/bomb.png", 60, 60);
        bomb_->name = "Img_Bomb";
        bomb_->x = 60, bomb_->y = height() - 35;
        bomb_->rotation = -15;
        ropeWidth_ = kRopeLength;
        rope_ = fuseLayer_->add<eng::Image>("images/rope.png", ropeWidth_, kRopeHeight);
        rope_->name = "rope_img";
        rope_->anchorX = 0;  // burns from its right end
        rope_->x = kRopeLeft, rope_->y = ropeY();
        sparkX_ = kSparkStartX;
        particles_->setPosition("SparkEmitter", sparkX_, ropeY());
        particles_->start("SparkEmitter");
        particles_->start("SmokeEmitter");
    }

    void start_game_clock() {
        gameTimer_ = tasks().hold(engine().every(kStepMs, [this] {
            if (gameTime_ > 0) {
                --gameTime_;
                showClock();
                ropeWidth_ -= kBurnPerStep;
                if (rope_) rope_->setSize(ropeWidth_, kRopeHeight);
                sparkX_ -= kBurnPerStep;
                particles_->setPosition("SparkEmitter", sparkX_, ropeY());
                model().play("tick");
                return;
            }
            tasks().cancel(gameTimer_);
            if (bomb_) bomb_->visible = false;
            if (rope_) rope_->visible = false;
            particles_->stop("SparkEmitter");
            particles_->stop("SmokeEmitter");
            explode();
            game_over();
        }));
    }

    void init_questions() {
        answer_ = letters_[size_t(questionNo_ - 1)];
        choices_ = initQuestionList(answer_, engine().random());
    }

    void display_quindle() {
        // On a narrow area the sign moves right of the alarm clock: the sideways hands (G, H) would
        // cover it.
        question_ =
            drawQuestion(engine(), *questionLayer_, font(), answer_, choices_,
                         QuestionLayout{.pictureLeft = kTimerX + kTimerW / 2 + 2, .mirrored = model().leftHanded},
                         [this](const std::string& letter) { check_answer(letter); });
        shownAt_ = engine().now();
    }

    void next_question() {
        if (gameState_ != GameState::Playing) return;
        CleanGroup(questionLayer_);
        question_ = {};
        ++questionNo_;
        if (questionNo_ > kLetters) {
            // Every letter has been asked and time is left: a new pass, not starting with the
            // sign that is on screen now, so the player sees the question change.
            const std::string last = answer_;
            shuffle_list(letters_, engine().random());
            if (letters_.front() == last) std::swap(letters_.front(), letters_.back());
            questionNo_ = 1;
        }
        init_questions();
        display_quindle();
    }

    void check_answer(const std::string& letter) {
        if (gameState_ != GameState::Playing || !question_.rightImage) return;
        const bool right = letter == answer_;
        recordAnswer("challenge", answer_, letter, engine().now() - shownAt_);
        if (right) {
            gameScore_ += kPoints;
            count_up_score(gameScore_);
            model().play("good");
        } else {
            model().play("bad");
            gameScore_ -= kPoints;
            showScore(std::to_string(gameScore_));
            count_up_score(gameScore_);
        }
        const unsigned no = ++answerNo_;
        eng::Image* mark = right ? question_.rightImage : question_.wrongImage;
        eng::TaskId& fade = right ? rightFade_ : wrongFade_;
        // The same mark shown again starts its 200 ms anew; the other one fades on.
        tasks().cancel(fade);
        fade = tasks().hold(flashMark(engine(), mark, [this, no] {
            if (no == answerNo_) next_question();
        }));
    }

    // Within the score pill's ends, a sign and seven digits too.
    void showScore(const std::string& s) {
        score_->setText(s);
        score_->setScale(1);
        fitWidth(score_, kScorePillW - 28);
    }

    // Within the clock's face, clear of its rim.
    void showClock() {
        clock_->setText(std::to_string(gameTime_));
        clock_->setScale(1);
        fitWidth(clock_, kClockFace);
    }

    void count_up_score(int target) {
        tasks().cancel(countUp_);
        if (target == 0) {
            showScore("0");
            return;
        }
        const int steps = int(std::ceil(kCountUpMs / kCountUpHz));  // 17 counting frames
        auto frame = std::make_shared<int>(0);
        countUp_ = tasks().hold(engine().scheduler().onStep(engine().now(), kCountUpHz, [this, frame, target, steps] {
            const int k = ++*frame;
            if (k <= steps) {
                // k x target x 30 / 500 at once, not a sum of rounded steps: 6, 12, ... exactly.
                showScore(sevenDigits((long long)std::trunc(double(k) * target * kCountUpHz / kCountUpMs)));
                return;
            }
            showScore(sevenDigits(target));
            tasks().cancel(countUp_);
        }));
    }

    void explode() {
        particles_->setPosition("GroundEmitter1", 35, height() - 70);
        particles_->setScale("GroundEmitter1", float(0.5 + engine().random().real() * 0.5));
        particles_->start("GroundEmitter1");
    }

    void game_over() {
        gameState_ = GameState::Over;
        const eng::ContentArea& a = engine().area();
        // The whole screen, the letterbox strips included, so no touch reaches what lies beneath.
        auto* sheet = questionLayer_->add<eng::Rect>(a.screenRight() - a.screenLeft(), a.screenBottom() - a.screenTop(),
                                                     eng::Color::rgb(139, 137, 137));
        sheet->name = "panel_sheet";
        sheet->alpha = 0.8f;
        sheet->x = (a.screenLeft() + a.screenRight()) / 2;
        sheet->y = (a.screenTop() + a.screenBottom()) / 2;
        sheet->setTouchHandler([](const eng::TouchEvent&) { return true; });

        auto* box = questionLayer_->add<eng::Image>("images/black_box.png", 250, 100);
        box->name = "box_black";
        box->x = width() / 2, box->y = 200;

        addHomeButton(*questionLayer_, engine().stage(), "panel_home", 100, width() / 2, 380, [this] { go_home(); });
        addPlayAgain();

        record_level_result();

        long long high = 0;
        const LevelList& levels = model().levels;
        if (currentLevel >= 1 && size_t(currentLevel) <= levels.size())
            high = levels[size_t(currentLevel - 1)].highscore;
        const std::string& lang = this->lang();
        auto line = [&](const char* name, const std::string& text, float y) {
            auto* t = questionLayer_->add<eng::Text>(text, font(), 30, eng::Color::rgb(255, 0, 0));
            t->name = name;
            t->x = width() / 2, t->y = y;
            // Our bold font runs wider than the box for "High Score:2600"; shrink, never grow.
            fitWidth(t, kPanelTextWidth);
        };
        line("panel_highscore", translations("highscore", lang) + ":" + std::to_string(high), 170);
        line("panel_score", translations("score", lang) + ":" + std::to_string(gameScore_), 210);
    }

    // Between the scores and home: another game at once, counted for the level reached.
    void addPlayAgain() {
        eng::ButtonOptions o;
        o.name = "panel_again";
        o.defaultFile = "images/wood_panel.png";
        o.width = 150, o.height = 44;
        o.label = translations("Retry", lang());
        o.font = font();
        o.fontSize = 20;
        o.onRelease = [this](const eng::TouchEvent&) { play_again(); };
        auto* b = questionLayer_->add<eng::Button>(engine().stage(), o);
        b->x = width() / 2, b->y = 290;
        if (eng::Text* t = b->label()) fitWidth(t, o.width - 16);
    }

    // A new game in place, from the three lights, as if the screen had just been shown.
    void play_again() {
        if (gameState_ != GameState::Over) return;
        stopGame();
        particles_->clear();
        create_effects(*particles_, engine().audio(), width(), height());
        letters_ = alphabet();
        shuffle_list(letters_, engine().random());
        score_->setText("0");
        clock_->setText("");
        model().play("drop1");
        practice_start();
    }

    void record_level_result() {
        LevelList& levels = model().levels;
        if (levels.empty()) {
            // The list is read from a file the user can reach; without a record there is nowhere
            // to keep the game, so one is made rather than losing the result.
            eng::consoleLine("levels: no level record to count the game in; starting a new list");
            levels.emplace_back();
        }
        if (currentLevel < 1 || size_t(currentLevel) > levels.size()) currentLevel = 1;
        levels[size_t(currentLevel - 1)].countGame(gameScore_);
        save_level_data("levels.json", Folder::Documents);
        upload_total_score();
    }

    long long compute_total_score() {
        const LevelTotal t = totalOfLevels(model().levels);
        totalScore_ = t.total;
        currentLevel = t.reached;
        eng::debugLine(" total score_total :" + std::to_string(totalScore_));
        return t.reached;
    }

    void upload_total_score() {
        const long long reached = compute_total_score();
        const std::string& id = model().playerInfo.playerId;
        // The answer may come after the screen was left; it only writes to the console.
        const std::string url = net::totalScoreUrl(model().serverUrl, totalScore_, reached, id);
        net::send(url, [url](const eng::HttpResult& r) {
            if (r.ok) eng::debugLine("saved!");
            else
                net::reportNoAnswer(url, r);
        });
    }

    void go_home() {
        if (gameState_ == GameState::Left) return;  // a second tap during the slide
        stopGame();
        // The layers are empty now; sparks and flames over the sliding screen would float on
        // above the menu, so they go with them.
        particles_->clear();
        tasks().cancel(frameTask_);
        leaveTo("scr_main");
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newChallenge(Model& model) { return std::make_unique<Challenge>(model); }

}  // namespace quindle
