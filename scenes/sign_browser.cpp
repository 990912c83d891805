// The list and card screens of the sign browser, for whichever set they are given.
#include "scenes/sign_browser.h"

#include <cctype>
#include <map>
#include <utility>

#include "Engine.h"
#include "app/myapp.h"
#include "app/utility.h"
#include "scenes/quindle_question.h"
#include "ui/Button.h"

namespace quindle {
namespace {

// The ad banner lies over the bottom of every screen; nothing of the browser goes under it.
constexpr float kBannerReserve = 50;
constexpr float kHomeSize = 60, kArrowSize = 60;
constexpr float kCardPicture = 250;
constexpr float kTileFontSize = 30, kCaptionSize = 60;

std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string letterLabel(const std::string& item) { return upper(item); }
std::string letterCaption(const std::string& item) { return upper(item) + " " + item; }
std::string numberText(const std::string& item) { return item; }

std::string signPicture(const std::string& item) { return "zorvik/" + item + ".png"; }

// The spoken sounds are loaded on first use and kept: a child taps the same tiles over and over,
// and the audio service decodes a file anew on every load.
eng::SoundId spokenSound(eng::Audio& audio, const std::string& item) {
    static std::map<std::pair<eng::Audio*, std::string>, eng::SoundId> loaded;
    auto key = std::make_pair(&audio, item);
    auto it = loaded.find(key);
    if (it == loaded.end()) it = loaded.emplace(key, audio.load("letter_sound/" + item + ".mp3")).first;
    return it->second;
}

// The position the list left for the card, kept within the card's own set.
int clampedImageNo(int n) {
    int k = myapp().image_no.value_or(1);
    return k < 1 || k > n ? 1 : k;
}

class BrowserScreen : public eng::Scene {
protected:
    explicit BrowserScreen(const SignSet& set) : set(set) {}

    const SignSet& set;
    // Set once a way out has been taken: the screen stays touchable while it slides or fades
    // away, and a second tap must not go anywhere again.
    bool leaving = false;

    float W() { return float(engine().area().width); }
    float H() { return float(engine().area().height); }
    // The height above the banner.
    float usableH() { return H() - kBannerReserve; }
    int size() const { return int(set.items.size()); }

    void addBackground() {
        auto* bg = view().add<eng::Image>("images/bg_3dwood.png", W(), H());
        bg->x = W() / 2, bg->y = H() / 2;
    }

    void addHome(std::string target) {
        eng::ButtonOptions o;
        o.name = "home";
        o.defaultFile = "button/btn_home.png";
        o.overFile = "button/btn_home_ovr.png";
        o.width = o.height = kHomeSize;
        o.onRelease = [this, target](const eng::TouchEvent&) {
            if (leaving) return;
            leaving = true;
            myapp().play("drop1");
            engine().director().gotoScene(target, eng::Effect::SlideLeft, 100);
            engine().director().removeScene(name());
        };
        auto* home = view().add<eng::Button>(engine().stage(), o);
        home->x = W() - 10 - kHomeSize / 2;
        home->y = usableH() - 10 - kHomeSize / 2;
    }

    nlohmann::json state() const override {
        nlohmann::json s = nlohmann::json::object();
        if (myapp().image_no) s["image_no"] = *myapp().image_no;
        return s;
    }
};

class SignList final : public BrowserScreen {
public:
    explicit SignList(const SignSet& set) : BrowserScreen(set) {}

private:
    void create() override {
        myapp().image_no = 1;
        addBackground();
        // The grid is centred in the area above the banner; its places are filled row by row.
        const float x0 = W() / 2 - float(set.columns - 1) * set.spacingX / 2;
        const float y0 = usableH() / 2 - float(set.rows - 1) * set.spacingY / 2;
        for (int k = 0; k < size() && k < set.columns * set.rows; ++k) {
            const float x = x0 + float(k % set.columns) * set.spacingX;
            const float y = y0 + float(k / set.columns) * set.spacingY;
            addTile(set.items[size_t(k)], k + 1, x, y);
        }
        addHome("scr_main");
    }

    void addTile(const std::string& item, int position, float x, float y) {
        auto* bg = view().add<eng::Image>("images/quindle_bg.png", set.tileSize, set.tileSize);
        bg->x = x, bg->y = y;
        eng::ButtonOptions o;
        o.name = "tile_" + item;
        o.defaultFile = signPicture(item);
        o.width = o.height = set.pictureSize;
        o.label = set.tileLabel(item);
        o.font = myapp().fontBold;
        o.fontSize = kTileFontSize;
        o.onRelease = [this, item, position](const eng::TouchEvent&) {
            if (leaving) return;
            leaving = true;
            myapp().image_no = position;
            engine().audio().play(spokenSound(engine().audio(), item));
            engine().director().gotoScene(set.cardScene, eng::Effect::CrossFade, 250);
            engine().director().removeScene(name());
        };
        auto* tile = view().add<eng::Button>(engine().stage(), o);
        tile->x = x, tile->y = y;
        // White letters over a light hand vanish: a dark rim keeps them readable, and sitting low
        // on the tile they leave the fingers, where the signs differ, in view.
        if (eng::Text* label = tile->label()) {
            label->outlineWidth = 1.5f;
            label->outline = eng::Color::rgb(70, 40, 15, 230);
            label->y = set.pictureSize * 0.3f;
        }
    }
};

class SignCard final : public BrowserScreen {
public:
    explicit SignCard(const SignSet& set) : BrowserScreen(set) {}

private:
    // The card's picture and caption: a layer of the screen's own outside the transitions, so
    // the card shows at full strength while the list is still fading out.
    eng::Group* picture_layer = nullptr;

    float pictureY() { return usableH() / 2 - 40; }

    void create() override {
        addBackground();
        addHome(set.listScene);
        addArrow("left_arrow", "button/btn_left_arrow.png", kArrowSize / 2, false);
        addArrow("right_arrow", "button/btn_right_arrow.png", W() - kArrowSize / 2, true);
        picture_layer = &overlay("picture_layer");
        myapp().image_no = clampedImageNo(size());
        display_quindle();
    }

    void hide(eng::Phase phase) override {
        if (phase == eng::Phase::Will) CleanGroup(picture_layer);
    }

    void addArrow(const std::string& name, const std::string& file, float x, bool right) {
        eng::ButtonOptions o;
        o.name = name;
        o.defaultFile = file;
        o.width = o.height = kArrowSize;
        o.onRelease = [this, right](const eng::TouchEvent&) {
            if (leaving) return;
            myapp().play("drop1");
            onTouchLeftRight(right);
        };
        auto* arrow = view().add<eng::Button>(engine().stage(), o);
        arrow->x = x;
        arrow->y = usableH() / 2;
    }

    void onTouchLeftRight(bool right) {
        const int n = size();
        int k = clampedImageNo(n);
        if (right) k = k == n ? 1 : k + 1;
        else
            k = k == 1 ? n : k - 1;
        myapp().image_no = k;
        CleanGroup(picture_layer);
        display_quindle();
    }

    void display_quindle() {
        const std::string& item = set.items[size_t(clampedImageNo(size()) - 1)];
        auto* picture = picture_layer->add<eng::Image>(signPicture(item), kCardPicture, kCardPicture);
        picture->name = "card_picture";
        picture->x = W() / 2, picture->y = pictureY();
        auto* caption = picture_layer->add<eng::Text>(set.caption(item), myapp().fontBold, kCaptionSize);
        caption->name = "card_caption";
        caption->outlineWidth = 2;
        caption->outline = eng::Color::rgb(70, 40, 15, 200);
        caption->x = W() / 2;
        caption->y = pictureY() + kCardPicture / 2 + kCaptionSize * 0.75f;
    }
};

}  // namespace

const SignSet& letterSet() {
    static const SignSet s = [] {
        SignSet l;
        l.listScene = "scr_quindle_list";
        l.cardScene = "scr_quindle_content";
        l.items = alphabet();
        l.columns = 4, l.rows = 7;
        l.tileSize = 65, l.pictureSize = 50;
        l.spacingX = 70, l.spacingY = 60;
        l.tileLabel = letterLabel;
        l.caption = letterCaption;
        return l;
    }();
    return s;
}

const SignSet& numberSet() {
    static const SignSet s = [] {
        SignSet n;
        n.listScene = "scr_quindle_list_numbers";
        n.cardScene = "scr_quindle_content_number";
        for (int i = 1; i <= 10; ++i) n.items.push_back(std::to_string(i));
        n.columns = 3, n.rows = 4;
        n.tileSize = 75, n.pictureSize = 60;
        n.spacingX = 75, n.spacingY = 70;
        n.tileLabel = numberText;
        n.caption = numberText;
        return n;
    }();
    return s;
}

std::unique_ptr<eng::Scene> newSignList(const SignSet& set) { return std::make_unique<SignList>(set); }
std::unique_ptr<eng::Scene> newSignCard(const SignSet& set) { return std::make_unique<SignCard>(set); }

}  // namespace quindle
