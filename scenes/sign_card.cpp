// The card of the sign browser: one sign shown large with its caption, stepped through the set
// with the arrows, wrapping at both ends.
#include "app/utility.h"
#include "scenes/scene_table.h"
#include "scenes/sign_screen.h"

namespace quindle {
namespace {

constexpr float kArrowSize = 60;
constexpr float kCardPicture = 250;
constexpr float kCaptionSize = 60;

// The position the list left for the card, kept within the card's own set.
int clampedImageNo(int n) {
    int k = myapp().imageNo.value_or(1);
    return k < 1 || k > n ? 1 : k;
}

class SignCard final : public SignScreen {
public:
    explicit SignCard(const SignSet& set) : SignScreen(set) {}

private:
    // The card's picture and caption: a layer of the screen's own outside the transitions, so
    // the card shows at full strength while the list is still fading out.
    eng::Group* pictureLayer_ = nullptr;

    float pictureY() { return usableH() / 2 - 40; }

    void create() override {
        addBackground();
        addHome(set_.listScene);
        addArrow("left_arrow", "button/btn_left_arrow.png", kArrowSize / 2, false);
        addArrow("right_arrow", "button/btn_right_arrow.png", width() - kArrowSize / 2, true);
        pictureLayer_ = &overlay("picture_layer");
        myapp().imageNo = clampedImageNo(size());
        display_quindle();
    }

    void hide(eng::Phase phase) override {
        if (phase == eng::Phase::Will) CleanGroup(pictureLayer_);
    }

    void addArrow(const std::string& name, const std::string& file, float x, bool right) {
        eng::ButtonOptions o;
        o.name = name;
        o.defaultFile = file;
        o.width = o.height = kArrowSize;
        o.onRelease = [this, right](const eng::TouchEvent&) {
            if (leaving_) return;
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
        myapp().imageNo = k;
        CleanGroup(pictureLayer_);
        display_quindle();
    }

    void display_quindle() {
        const std::string& item = set_.items[size_t(clampedImageNo(size()) - 1)];
        auto* picture = pictureLayer_->add<eng::Image>(signPicture(item), kCardPicture, kCardPicture);
        picture->name = "card_picture";
        picture->x = width() / 2, picture->y = pictureY();
        auto* caption = pictureLayer_->add<eng::Text>(set_.caption(item), myapp().fontBold, kCaptionSize);
        caption->name = "card_caption";
        caption->outlineWidth = 2;
        caption->outline = eng::Color::rgb(70, 40, 15, 200);
        caption->x = width() / 2;
        caption->y = pictureY() + kCardPicture / 2 + kCaptionSize * 0.75f;
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newSignCard(const SignSet& set) { return std::make_unique<SignCard>(set); }

}  // namespace quindle
