// The main menu: the hub every screen returns to. Each build reloads the stored state, reads the
// player row and, until the player is registered, registers with the ranking server.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/ui/Button.h"
#include "model/Database.h"
#include "model/Player.h"
#include "model/Utility.h"
#include "net/RankingRequests.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"
#include "scenes/Toggle.h"

namespace quindle {
namespace {

// The bottom strip the ad banner covers: no control stands there.

class MainMenu final : public Screen {
public:
    explicit MainMenu(Model& model) : Screen(model) {}

    eng::Button* play_ = nullptr;
    Toggle* music_ = nullptr;
    eng::TaskId pulse_ = 0;
    std::string country_;

    void setUp() {
        openPlayerDatabase();
        readPlayerSettings();
        country_ = engine().system().localeCountry;
        engine().random().seed(uint32_t(std::time(nullptr)));
    }

    void interstitialChance() {
        if (engine().random().between(1, 3) != 1) return;
        eng::Ads& ads = engine().ads();
        if (ads.isLoaded(eng::AdType::Interstitial)) ads.show(eng::AdType::Interstitial);
        else
            ads.load(eng::AdType::Interstitial, model().interstitialUnitId);
    }

    eng::Button* button(const char* name, const char* file, const char* over, float size, float x, float y,
                        const char* scene, bool chance, bool leave) {
        eng::ButtonOptions o;
        o.name = name;
        o.defaultFile = file;
        o.overFile = over ? over : "";
        o.width = o.height = size;
        std::string target = scene;
        o.onRelease = [this, target, chance, leave](const eng::TouchEvent&) {
            model().play("drop1");
            if (chance) interstitialChance();
            switchTo(target, eng::Effect::SlideLeft, 100, leave ? Keep::No : Keep::Yes);
        };
        auto* b = view().add<eng::Button>(engine().stage(), o);
        b->x = x;
        b->y = y;
        return b;
    }

    void placeControls() {
        const float w = float(model().width), h = float(model().height);
        const float usable = h - kBannerHeight;  // the height the banner leaves free
        const float cx = w / 2;
        auto* bg = view().add<eng::Image>("images/bg_3dwood.png", w, h);
        bg->x = w / 2;
        bg->y = h / 2;
        // Rows spaced for the shortest area (430 units above the banner), spreading on taller ones;
        // the play row leaves room for the pulse at its widest.
        const float k = std::clamp((usable - 430) / 90, 0.0f, 1.2f);
        const float top = 62 + 13 * k, practiceY = 159 + 31 * k, playY = 269 + 54 * k, lowY = 330 + 62 * k;
        button("letters", "button/btn_quindle.png", "button/btn_quindle_ovr.png", 100, cx - 60, top, "scr_quindle_list",
               true, false);
        button("numbers", "button/btn_quindle_numbers.png", "button/btn_quindle_ovr.png", 100, cx + 60, top,
               "scr_quindle_list_numbers", true, false);
        button("practice", "button/btn_quindle_exec.png", "button/btn_quindle_exec_ovr.png", 90, cx, practiceY,
               "scr_quindle_practice", true, false);
        play_ = button("play", "button/btn_play.png", nullptr, 110, cx, playY, "scr_quindle_challenge", false, true);
        button("player", "button/btn_playerinfo.png", nullptr, 70, cx - 105, lowY, "scr_players", true, true);
        button("ranking", "button/btn_olympic.png", nullptr, 80, cx + 105, lowY, "scr_voc_olympic", true, true);
        // Beside the practice button: progress on its right, word reading on its left; both clear
        // every other control on every content area.
        button("progress", "button/btn_progress.png", nullptr, 70, cx + 105, practiceY, "scr_progress", true, false);
        button("words", "button/btn_words.png", nullptr, 70, cx - 105, practiceY, "scr_words", true, false);
    }

    void startPulse() {
        pulse_ = tasks().hold(engine().scheduler().onFrame([this](double) {
            const double t = engine().now();
            play_->setScale(float(1 + 0.1 * std::sin(t / 150)));
            play_->rotation = float(2 * std::sin(t / 400));
        }));
    }

    void placeMusicToggle() {
        ToggleOptions o;
        o.on = "images/sound_on.png";
        o.off = "images/sound_off.png";
        o.onWidth = o.onHeight = o.offWidth = o.offHeight = 56;
        o.state = true;
        o.callback = [this](Toggle& t) {
            if (t.state) engine().audio().resume(eng::kMusicChannel);
            else
                engine().audio().pause(eng::kMusicChannel);
            storeMusicOn(t.state);
        };
        auto t = newToggle(&o);
        t->name = "music_toggle";
        for (eng::Object* el : {t->onElement(), t->offElement()}) el->name = "music_toggle";
        const float w = float(model().width), usable = float(model().height) - kBannerHeight;
        t->x = w - 30;
        t->y = usable - 30;
        music_ = static_cast<Toggle*>(view().insert(std::move(t)));
    }

    // The run's first menu keeps the music as the player last left it; later ones start with it on.
    void startMutedIfChosen() {
        if (std::exchange(model().musicChoiceApplied, true) || model().musicOn) return;
        music_->setState(false, false);
        engine().audio().pause(eng::kMusicChannel);
    }

    void loadState() {
        Model& app = model();
        app.playerInfo = readPlayerInfo(loadDataFile("playerinfo.json", Shape::Object));
        // A result that levels.json could not take stays in memory for the rest of the run.
        if (!app.levelsUnsaved) app.levels = readLevels(loadDataFile("levels.json", Shape::LevelList));
        app.rankingData = readRankingRows(loadDataFile("ranking_data.json", Shape::RankingList));
        readPlayerRow();
    }

    void registerPlayer() {
        const std::string url =
            net::registerUrl(model().serverUrl, model().playerInfo.name, country_, registrationKey());
        // The answer is handled even after the menu has gone: it only touches the record and the
        // database as they are then.
        net::send(url, [url, &model = model()](const eng::HttpResult& r) {
            if (!r.ok) {
                net::reportNoAnswer(url, r);
                return;
            }
            // A refusal (any status but 2xx) carries no id, whatever its body says.
            if (r.status < 200 || r.status > 299 || !net::isPlainToken(r.body)) {
                eng::consoleLine("registration: the server's answer is no player id; not stored");
                return;
            }
            model.playerInfo.playerId = r.body;
            storeRegistration(r.body);
        });
    }

    void create() override {
        setUp();
        placeControls();
        // Escape on the menu ends the app at once, as closing the window does.
        engine().stage().bindKey(view(), eng::Key::Escape, [this] { engine().quit(); });
        startPulse();
        placeMusicToggle();
        auto it = model().sounds.find("music");
        if (it != model().sounds.end()) engine().audio().play(it->second, {eng::kMusicChannel, -1, 5000});
        loadState();
        if (model().playerInfo.connected == "FALSE") registerPlayer();
        if (model().db)
            model().db->exec(
                "CREATE TABLE IF NOT EXISTS main.grade_table (playid INTEGER, grade_id INTEGER, grade_score INTEGER, "
                "grade_finished INTEGER, logid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE)");
    }

    void show(eng::Phase p) override {
        if (p != eng::Phase::Will) return;
        engine().audio().resume(eng::kMusicChannel);
        startMutedIfChosen();
    }

    void hide(eng::Phase p) override {
        if (p == eng::Phase::Will) engine().audio().pause(eng::kMusicChannel);
    }

    void destroy() override { tasks().cancel(pulse_); }

    nlohmann::json state() const override { return {{"music_on", music_ ? music_->state : false}}; }
};

}  // namespace

std::unique_ptr<eng::Scene> newMainMenu(Model& model) { return std::make_unique<MainMenu>(model); }

}  // namespace quindle
