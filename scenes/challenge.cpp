// The timed challenge: three lights, then signs to name against a burning fuse; at the end the
// explosion, the game-over panel, the level record and the total-score upload.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "app/myapp.h"
#include "app/translations.h"
#include "app/utility.h"
#include "core/Console.h"
#include "net/ranking_requests.h"
#include "particles/Particles.h"
#include "scenes/challenge_effects.h"
#include "scenes/letter_question.h"
#include "scenes/scene_table.h"
#include "ui/Button.h"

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
constexpr float kPanelTextWidth = 236;  // inside the 250-wide black box's frame

// The level a game counts for: 1 when the screen is first loaded in this run of the app, then
// the last level completed.
int current_level = 1;

std::string sevenDigits(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%07lld", v);
    return buf;
}

long long numberOr(const nlohmann::json& record, const char* key, long long fallback) {
    if (!record.is_object()) return fallback;
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return fallback;
    double v = it->get<double>();
    return std::isfinite(v) ? (long long)std::llround(v) : fallback;
}

bool isComplete(const nlohmann::json& record) {
    if (!record.is_object()) return false;
    auto it = record.find("complete");
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

class Challenge final : public eng::Scene {
public:
    ~Challenge() override = default;

private:
    enum class GameState { Ready, Countdown, Playing, Over, Left };

    // Objects of the screen; the layers' contents are rebuilt per question and per game.
    eng::Text* scoreText = nullptr;
    eng::Text* game_time_text = nullptr;
    eng::Image* lights[kStartLights] = {};  // red, yellow, green
    eng::Group* question_group = nullptr;
    eng::Group* fuse_group = nullptr;
    eng::Image* Img_Bomb = nullptr;
    eng::Image* rope_img = nullptr;
    QuestionView question;
    std::unique_ptr<eng::ParticleSystem> particles;

    // The game.
    GameState gameState = GameState::Ready;
    std::vector<std::string> letter_list;
    std::vector<std::string> question_list;
    std::string right_answer;
    int question_no = 0;
    int game_score = 0;
    int start_count = kStartLights;
    int game_time = kClockStart;
    long long total_score = 0;
    float ropeWidth = kRopeLength;
    float sparkX = kSparkStartX;

    eng::TaskId frameTask = 0, gamestart = 0, gameTimer = 0, countUp = 0;
    eng::TaskId rightFade = 0, wrongFade = 0;
    // Only the newest answer's mark moves the game on; an older mark just finishes its fade.
    unsigned answerNo = 0;

    float W() { return float(engine().area().width); }
    float H() { return float(engine().area().height); }
    const std::string& font() { return myapp().fontBold; }
    float ropeY() { return H() - 15; }

    void create() override {
        particles = std::make_unique<eng::ParticleSystem>(engine().random(), &engine().audio());
        eng::Group& v = view();
        auto* bg = v.add<eng::Image>("images/bg_3dwood.png", W(), H());
        bg->x = W() / 2, bg->y = H() / 2;
        auto* bar = v.add<eng::Image>("images/wood_panel.png", W() + 10, 60);
        bar->x = W() / 2, bar->y = 100;
        auto* scoreBar = v.add<eng::Image>("images/score_bar.png", 150, 50);
        scoreBar->x = W() / 2, scoreBar->y = 100;
        scoreText = v.add<eng::Text>("0", font(), 30, eng::Color::rgb(255, 0, 0));
        scoreText->name = "scoreText";
        scoreText->x = W() / 2, scoreText->y = 100;
        auto* timer = v.add<eng::Image>("images/timer_img.png", 80, 100);
        timer->x = 50, timer->y = 190;
        game_time_text = v.add<eng::Text>("", font(), 45, eng::Color::rgb(255, 0, 0));
        game_time_text->name = "game_time_text";
        game_time_text->x = 50, game_time_text->y = 200;
        const char* names[kStartLights] = {"red_light", "yellow_light", "green_light"};
        for (int i = 0; i < kStartLights; ++i) {
            lights[i] = v.add<eng::Image>(std::string("images/") + names[i] + ".png");
            lights[i]->name = names[i];
            lights[i]->x = W() - 80, lights[i]->y = 150;
            lights[i]->visible = false;
        }
        eng::ButtonOptions home;
        home.name = "home";
        home.defaultFile = "button/btn_home.png";
        home.overFile = "button/btn_home_ovr.png";
        home.width = home.height = 60;
        home.onRelease = [this](const eng::TouchEvent&) { go_home(); };
        auto* homeButton = v.add<eng::Button>(engine().stage(), home);
        homeButton->x = W() - 40, homeButton->y = 100;

        // Both layers move with the screen; they are empty during both slides anyway (nothing is
        // in them until 4 s after the slide in, and go_home empties them before the slide out).
        question_group = v.add<eng::Group>();
        question_group->name = "question_group";
        fuse_group = v.add<eng::Group>();
        fuse_group->name = "fuse_group";
        // Above everything, the game-over panel included.
        overlay("particles").add<eng::ParticleLayer>(particles.get());
    }

    void show(eng::Phase phase) override {
        if (phase == eng::Phase::Will) {
            letter_list = alphabet();
            shuffle_list(letter_list, engine().random());
            question_no = 0;
            create_effects(*particles, engine().audio(), W(), H());
            frameTask = tasks().hold(engine().scheduler().onFrame([this](double dtMs) {
                // Every frame, so a resized window's strips count as screen too.
                const eng::ContentArea& a = engine().area();
                particles->setScreenBounds(a.screenLeft(), a.screenTop(), a.screenRight(), a.screenBottom());
                particles->update(dtMs);
            }));
        } else {
            practice_start();
        }
    }

    void hide(eng::Phase phase) override {
        if (phase != eng::Phase::Did) return;
        stopGame();
        tasks().cancel(frameTask);
        particles->clear();
    }

    nlohmann::json state() const override {
        static const char* stages[] = {"ready", "countdown", "playing", "over", "left"};
        return {{"game_score", game_score},
                {"game_time", game_time},
                {"question_no", question_no},
                {"letter_list", letter_list},
                {"right_answer", right_answer},
                {"question_list", question_list},
                {"start_count", start_count},
                {"current_level", current_level},
                {"total_score", total_score},
                {"game_state", stages[int(gameState)]},
                {"particles", particles ? particles->particleCount() : 0}};
    }

    // Everything of a game that could still act: timers, the count-up, the marks' fades, and the
    // contents of both layers.
    void stopGame() {
        gameState = GameState::Left;
        tasks().cancel(gamestart);
        tasks().cancel(gameTimer);
        tasks().cancel(countUp);
        tasks().cancel(rightFade);
        tasks().cancel(wrongFade);
        CleanGroup(question_group);
        CleanGroup(fuse_group);
        Img_Bomb = rope_img = nullptr;
        question = {};
    }

    void practice_start() {
        question_no = 0;
        start_count = kStartLights;
        game_time = kClockStart;
        game_score = 0;
        gameState = GameState::Countdown;
        gamestart = tasks().hold(engine().every(kStepMs, [this] {
            if (start_count > 0) {
                show_start_light(start_count);
                --start_count;
                return;
            }
            for (eng::Image* l : lights) l->visible = false;
            tasks().cancel(gamestart);
            start_game_clock();
            makeFuse();
            gameState = GameState::Playing;
            question_no = 1;
            init_questions();
            display_quindle();
        }));
    }

    void show_start_light(int n) {
        myapp().play("drop1");
        // n counts down 3, 2, 1: red, yellow, green.
        if (n >= 1 && n <= kStartLights) lights[kStartLights - n]->visible = true;
    }

    void makeFuse() {
        Img_Bomb = fuse_group->add<eng::Image>("images/bomb.png", 60, 60);
        Img_Bomb->name = "Img_Bomb";
        Img_Bomb->x = 60, Img_Bomb->y = H() - 35;
        Img_Bomb->rotation = -15;
        ropeWidth = kRopeLength;
        rope_img = fuse_group->add<eng::Image>("images/rope.png", ropeWidth, kRopeHeight);
        rope_img->name = "rope_img";
        rope_img->anchorX = 0;  // burns from its right end
        rope_img->x = kRopeLeft, rope_img->y = ropeY();
        sparkX = kSparkStartX;
        particles->setPosition("SparkEmitter", sparkX, ropeY());
        particles->start("SparkEmitter");
        particles->start("SmokeEmitter");
    }

    void start_game_clock() {
        gameTimer = tasks().hold(engine().every(kStepMs, [this] {
            if (game_time > 0) {
                --game_time;
                game_time_text->setText(std::to_string(game_time));
                ropeWidth -= kBurnPerStep;
                if (rope_img) rope_img->setSize(ropeWidth, kRopeHeight);
                sparkX -= kBurnPerStep;
                particles->setPosition("SparkEmitter", sparkX, ropeY());
                myapp().play("tick");
                return;
            }
            tasks().cancel(gameTimer);
            if (Img_Bomb) Img_Bomb->visible = false;
            if (rope_img) rope_img->visible = false;
            particles->stop("SparkEmitter");
            particles->stop("SmokeEmitter");
            explode();
            game_over();
        }));
    }

    void init_questions() {
        right_answer = letter_list[size_t(question_no - 1)];
        question_list = init_question_list(right_answer, engine().random());
    }

    void display_quindle() {
        question = display_question(engine(), *question_group, font(), right_answer, question_list, QuestionLayout{},
                                    [this](const std::string& letter) { check_answer(letter); });
    }

    void next_question() {
        if (gameState != GameState::Playing) return;
        CleanGroup(question_group);
        question = {};
        ++question_no;
        if (question_no > kLetters) {
            // Every letter has been asked and time is left: a new pass, not starting with the
            // sign that is on screen now, so the player sees the question change.
            const std::string last = right_answer;
            shuffle_list(letter_list, engine().random());
            if (letter_list.front() == last) std::swap(letter_list.front(), letter_list.back());
            question_no = 1;
        }
        init_questions();
        display_quindle();
    }

    void check_answer(const std::string& letter) {
        if (gameState != GameState::Playing || !question.rightImage) return;
        const bool right = letter == right_answer;
        if (right) {
            game_score += kPoints;
            count_up_score(game_score);
            myapp().play("good");
        } else {
            myapp().play("bad");
            game_score -= kPoints;
            scoreText->setText(std::to_string(game_score));
            count_up_score(game_score);
        }
        const unsigned no = ++answerNo;
        eng::Image* mark = right ? question.rightImage : question.wrongImage;
        eng::TaskId& fade = right ? rightFade : wrongFade;
        // The same mark shown again starts its 200 ms anew; the other one fades on.
        tasks().cancel(fade);
        fade = tasks().hold(flash_mark(engine(), mark, [this, no] {
            if (no == answerNo) next_question();
        }));
    }

    void count_up_score(int target) {
        tasks().cancel(countUp);
        if (target == 0) {
            scoreText->setText("0");
            return;
        }
        const int steps = int(std::ceil(kCountUpMs / kCountUpHz));  // 17 counting frames
        auto frame = std::make_shared<int>(0);
        countUp = tasks().hold(engine().scheduler().onStep(engine().now(), kCountUpHz, [this, frame, target, steps] {
            const int k = ++*frame;
            if (k <= steps) {
                // k x target x 30 / 500 at once, not a sum of rounded steps: 6, 12, ... exactly.
                scoreText->setText(sevenDigits((long long)std::trunc(double(k) * target * kCountUpHz / kCountUpMs)));
                return;
            }
            scoreText->setText(sevenDigits(target));
            tasks().cancel(countUp);
        }));
    }

    void explode() {
        particles->setPosition("GroundEmitter1", 35, H() - 70);
        particles->setScale("GroundEmitter1", float(0.5 + engine().random().real() * 0.5));
        particles->start("GroundEmitter1");
    }

    void game_over() {
        gameState = GameState::Over;
        const eng::ContentArea& a = engine().area();
        // The whole screen, the letterbox strips included, so no touch reaches what lies beneath.
        auto* sheet = question_group->add<eng::Rect>(a.screenRight() - a.screenLeft(), a.screenBottom() - a.screenTop(),
                                                     eng::Color::rgb(139, 137, 137));
        sheet->name = "panel_sheet";
        sheet->alpha = 0.8f;
        sheet->x = (a.screenLeft() + a.screenRight()) / 2;
        sheet->y = (a.screenTop() + a.screenBottom()) / 2;
        sheet->setTouchHandler([](const eng::TouchEvent&) { return true; });

        auto* box = question_group->add<eng::Image>("images/black_box.png", 250, 100);
        box->name = "box_black";
        box->x = W() / 2, box->y = 200;

        eng::ButtonOptions home;
        home.name = "panel_home";
        home.defaultFile = "button/btn_home.png";
        home.overFile = "button/btn_home_ovr.png";
        home.width = home.height = 100;
        home.onRelease = [this](const eng::TouchEvent&) { go_home(); };
        auto* homeButton = question_group->add<eng::Button>(engine().stage(), home);
        homeButton->x = W() / 2, homeButton->y = 380;

        record_level_result();

        long long high = 0;
        const nlohmann::json& levels = myapp().gamelevel;
        if (levels.is_array() && current_level >= 1 && size_t(current_level) <= levels.size())
            high = numberOr(levels[size_t(current_level - 1)], "highscore", 0);
        const std::string& lang = globals().lang;
        auto line = [&](const char* name, const std::string& text, float y) {
            auto* t = question_group->add<eng::Text>(text, font(), 30, eng::Color::rgb(255, 0, 0));
            t->name = name;
            t->x = W() / 2, t->y = y;
            // Our bold font runs wider than the box for "High Score:2600"; shrink, never grow.
            if (t->width() > kPanelTextWidth) t->setScale(kPanelTextWidth / t->width());
        };
        line("panel_highscore", translations("highscore", lang) + ":" + std::to_string(high), 170);
        line("panel_score", translations("score", lang) + ":" + std::to_string(game_score), 210);
    }

    void record_level_result() {
        nlohmann::json& levels = myapp().gamelevel;
        if (!levels.is_array() || levels.empty()) {
            // The list is read from a file the user can reach; without a record there is nowhere
            // to keep the game, so one is made rather than losing the result.
            eng::consoleLine("levels: no level record to count the game in; starting a new list");
            levels = nlohmann::json::array(
                {nlohmann::json::object({{"highscore", 0}, {"complete", false}, {"star", 0}, {"score_total", 0}})});
        }
        if (current_level < 1 || size_t(current_level) > levels.size()) current_level = 1;
        nlohmann::json& r = levels[size_t(current_level - 1)];
        if (!r.is_object()) r = nlohmann::json::object();
        const long long high = numberOr(r, "highscore", 0);
        r["highscore"] = high < game_score ? (long long)game_score : high;
        r["complete"] = true;
        r["star"] = 0;
        r["score_total"] = game_score;
        save_level_data("levels.json", Folder::Documents);
        upload_total_score();
    }

    long long compute_total_score() {
        total_score = 0;
        int reached = 1;
        const nlohmann::json& levels = myapp().gamelevel;
        for (size_t i = 0; levels.is_array() && i < levels.size(); ++i) {
            if (!isComplete(levels[i])) continue;
            total_score += numberOr(levels[i], "highscore", 0);
            reached = int(i + 1);
        }
        current_level = reached;
        eng::consoleLine(" total score_total :" + std::to_string(total_score));
        return reached;
    }

    void upload_total_score() {
        const long long reached = compute_total_score();
        const nlohmann::json& info = myapp().playerinfo;
        std::string id;
        if (info.is_object() && info.contains("player_id") && info["player_id"].is_string()) id = info["player_id"];
        // The answer may come after the screen was left; it only writes to the console.
        net::send(net::totalScoreUrl(myapp().serverUrl, total_score, reached, id),
                  [](const eng::HttpResult& r) { eng::consoleLine(r.ok ? "saved!" : "Network error!"); });
    }

    void go_home() {
        if (gameState == GameState::Left) return;  // a second tap during the slide
        stopGame();
        // The layers are empty now; sparks and flames over the sliding screen would float on
        // above the menu, so they go with them.
        particles->clear();
        tasks().cancel(frameTask);
        myapp().play("drop1");
        engine().director().gotoScene("scr_main", eng::Effect::SlideLeft, 100);
        engine().director().removeScene(name());
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newChallenge() { return std::make_unique<Challenge>(); }

}  // namespace quindle
