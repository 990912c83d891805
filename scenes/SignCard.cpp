// The card of the sign browser: one sign shown large with its caption, stepped through the set
// with the arrows, wrapping at both ends. The hand is the live model: dragged, it turns (a small
// control turns it back); J, Z and 10 play their movement in a loop; a switch shows every hand of
// the app as a left hand makes the sign.
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

#include "model/Player.h"
#include "model/SignCheckTexts.h"
#include "model/Translations.h"
#include "model/Utility.h"
#include "scenes/CardHand.h"
#include "scenes/SceneTable.h"
#include "scenes/SignCheck.h"
#include "scenes/SignScreen.h"
#include "scenes/Toggle.h"

namespace quindle {
namespace {

constexpr float kArrowSize = 60;
constexpr float kCardPicture = 250;
constexpr float kCaptionSize = 60;
constexpr float kTryButtonOffset = 104, kTryButtonSize = 44;  // left of the caption's middle
constexpr float kResetSize = 34;
constexpr float kSameShapeSize = 15;
constexpr float kHandSwitchSize = 16;

// The reset control's picture: a round white button with a brown rim and a turning arrow.
void paintResetIcon(eng::Canvas& canvas, int w, int h) {
    const int n = std::max(1, std::min(w, h));
    std::vector<uint8_t> px(size_t(n) * n * 4);
    const float c = float(n) / 2, unit = float(n) / 34;  // the picture is drawn on a 34-unit square
    const float pi = std::numbers::pi_v<float>;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (float(x) + 0.5f - c) / unit, dy = (float(y) + 0.5f - c) / unit;
            const float r = std::hypot(dx, dy);
            auto cover = [](float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); };  // d in units of one pixel
            const float disc = cover((r - 16) * unit), inner = cover((r - 14.5f) * unit);
            // The arrow: an arc of three quarters of a turn, open at the top right, with its head.
            float angle = std::atan2(dy, dx);  // 0 to the right, growing clockwise on the screen
            if (angle < 0) angle += 2 * pi;
            const bool onArc = angle > 0.25f * pi;
            float arc = onArc ? cover((std::fabs(r - 8.5f) - 1.8f) * unit) : 0;
            // The head at the arc's end (angle just past 0.25 pi), pointing along the turn.
            const float hx = 8.5f * std::cos(0.25f * pi), hy = 8.5f * std::sin(0.25f * pi);
            const float tx = -std::sin(0.25f * pi), ty = std::cos(0.25f * pi);  // back along the turn
            const float ax = dx - hx, ay = dy - hy;
            const float along = -(ax * tx + ay * ty), across = std::fabs(ax * ty - ay * tx);
            if (along > -5 && along < 1.5f && across < (1.5f - along) * 0.75f) arc = 1;
            const float white = inner, brown = std::max(disc - inner, arc * inner);
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            const float a = disc;
            const float mix = a > 0 ? brown / a : 0;
            p[0] = uint8_t(std::lround(255 * (1 - mix) + 110 * mix));
            p[1] = uint8_t(std::lround(255 * (1 - mix) + 62 * mix));
            p[2] = uint8_t(std::lround(255 * (1 - mix) + 28 * mix));
            p[3] = uint8_t(std::lround(255 * std::max(a, white)));
        }
    canvas.setPixels(n, n, std::move(px));
}

// The position the list left for the card, kept within the card's own set.
int clampedImageNo(std::optional<int> imageNo, int n) {
    int k = imageNo.value_or(1);
    return k < 1 || k > n ? 1 : k;
}

class SignCard final : public SignScreen {
public:
    SignCard(Model& model, const SignSet& set) : SignScreen(model, set) {}

private:
    // The card's picture and caption: a layer of the screen's own outside the transitions, so
    // the card shows at full strength while the list is still fading out.
    eng::Group* pictureLayer_ = nullptr;
    CardHand hand_;
    eng::Canvas* reset_ = nullptr;
    eng::TaskId frames_ = 0;

    float pictureY() { return usableHeight() / 2 - 40; }

    void create() override {
        addBackground();
        addHome(set_.listScene);
        addArrow("left_arrow", "button/btn_left_arrow.png", kArrowSize / 2, false);
        addArrow("right_arrow", "button/btn_right_arrow.png", width() - kArrowSize / 2, true);
        addHandSwitch();
        if (canCheckSigns(engine())) addTryButton();
        else if (engine().camera().available() && !engine().camera().hasPreview())
            addNoCheckLine();
        pictureLayer_ = &overlay("picture_layer");
        model().imageNo = clampedImageNo(model().imageNo, size());
        display_quindle();
        frames_ = tasks().hold(engine().scheduler().onFrame([this](double ms) { hand_.advance(ms); }));
    }

    void hide(eng::Phase phase) override {
        if (phase != eng::Phase::Will) return;
        tasks().cancel(frames_);
        hand_.release();
        CleanGroup(pictureLayer_);
        reset_ = nullptr;
    }

    // Which hand every sign is shown made with, at the bottom left, across from the home button.
    void addHandSwitch() {
        ToggleOptions o;
        o.onText = translations("Left hand", lang());
        o.offText = translations("Right hand", lang());
        o.font = font();
        o.textSize = kHandSwitchSize;
        o.state = model().leftHanded;
        o.callback = [this](Toggle& t) {
            storeLeftHanded(t.state);
            hand_.setLeftHanded(t.state);
            if (!hand_.canvas()) redraw();  // the fallback picture is mirrored when it is made
        };
        auto* toggle = view().add<Toggle>(o);
        toggle->name = "hand_switch";
        toggle->onElement()->name = "hand_switch_left";
        toggle->offElement()->name = "hand_switch_right";
        toggle->x = 12 + toggle->drawAsSwitch(18);
        toggle->y = usableHeight() - 22;
        for (eng::Object* e : {toggle->onElement(), toggle->offElement()})
            if (e && e->kind() == eng::Kind::Text) {
                auto& text = static_cast<eng::Text&>(*e);
                text.outlineWidth = 1.5f;
                text.outline = eng::Color::rgb(70, 40, 15, 230);
            }
    }

    // A camera that only takes photos (a photo file given for the camera): the check needs a
    // moving picture, which is said where its button would be.
    void addNoCheckLine() {
        auto* line = view().add<eng::Text>(signCheckText("needs_live_camera", lang()), font(), 13);
        line->name = "no_sign_check";
        line->outlineWidth = 1.5f;
        line->outline = eng::Color::rgb(70, 40, 15, 230);
        line->x = width() / 2, line->y = pictureY() + kCardPicture / 2 + kCaptionSize * 1.45f;
        fitWidth(line, width() - 170);  // clear of the home button
    }

    // "Now you try": the camera watches the learner sign this card, and back comes here. Only
    // where there is a camera to watch with.
    void addTryButton() {
        const float x = width() / 2 - kTryButtonOffset, y = pictureY() + kCardPicture / 2 + kCaptionSize * 0.75f - 4;
        auto go = [this] { leaveTo(set_.checkScene); };
        eng::ButtonOptions o;
        o.name = "try_sign";
        o.defaultFile = "images/camera.png";
        o.width = o.height = kTryButtonSize;
        o.onRelease = [go](const eng::TouchEvent&) { go(); };
        auto* button = view().add<eng::Button>(engine().stage(), o);
        button->x = x, button->y = y;
        auto* label = view().add<eng::Text>(signCheckText("now_you_try", lang()), font(), 12);
        label->name = "try_sign_label";
        label->outlineWidth = 1.5f;
        label->outline = eng::Color::rgb(70, 40, 15, 230);
        label->x = x, label->y = y + 30;
        fitWidth(label, 100);
    }

    void redraw() {
        hand_.clear();
        CleanGroup(pictureLayer_);
        reset_ = nullptr;
        display_quindle();
    }

    // The small control that turns the hand back, at the picture's top right, shown while it is
    // turned.
    void addReset() {
        reset_ = pictureLayer_->add<eng::Canvas>(kResetSize, kResetSize);
        reset_->name = "turn_reset";
        reset_->subject = "turn back";
        reset_->setPainter(paintResetIcon);
        reset_->x = width() / 2 + kCardPicture / 2 - kResetSize / 2;
        reset_->y = pictureY() - kCardPicture / 2 + kResetSize / 2;
        reset_->visible = hand_.turned();
        reset_->takesFocus = true;
        reset_->setTouchHandler([this](const eng::TouchEvent& e) {
            if (!reset_->visible) return false;
            if (e.phase == eng::TouchPhase::Ended && reset_->hit(e.x, e.y)) {
                model().play("drop1");
                hand_.setTurn(0, 0);
                reset_->visible = false;
            }
            return true;
        });
    }

    void addArrow(const std::string& name, const std::string& file, float x, bool right) {
        eng::ButtonOptions o;
        o.name = name;
        o.defaultFile = file;
        o.width = o.height = kArrowSize;
        auto step = [this, right] {
            if (leaving()) return;
            model().play("drop1");
            onTouchLeftRight(right);
        };
        o.onRelease = [step](const eng::TouchEvent&) { step(); };
        auto* arrow = view().add<eng::Button>(engine().stage(), o);
        arrow->x = x;
        arrow->y = usableHeight() / 2;
        // The arrow keys step the card as the arrows do.
        engine().stage().bindKey(*arrow, right ? eng::Key::Right : eng::Key::Left, step);
    }

    void onTouchLeftRight(bool right) {
        const int n = size();
        int k = clampedImageNo(model().imageNo, n);
        if (right) k = k == n ? 1 : k + 1;
        else
            k = k == 1 ? n : k - 1;
        model().imageNo = k;
        redraw();
    }

    void display_quindle() {
        const std::string& item = set_.items[size_t(clampedImageNo(model().imageNo, size()) - 1)];
        eng::Object* picture = nullptr;
        if (hand_.show(engine().stage(), *pictureLayer_, item, kCardPicture, model().leftHanded)) {
            picture = hand_.canvas();
            const int n = size(), k = clampedImageNo(model().imageNo, n);
            hand_.prepare({set_.items[size_t(k % n)], set_.items[size_t((k + n - 2) % n)]});
            hand_.onTurn = [this] {
                if (reset_) reset_->visible = hand_.turned();
            };
        } else {
            // Without the model's pose, the sign's picture from the resources.
            picture = pictureLayer_->add<eng::Image>(signPicture(item), kCardPicture, kCardPicture);
            if (model().leftHanded) picture->xScale = -1;
        }
        picture->name = "card_picture";
        picture->x = width() / 2, picture->y = pictureY();
        // Its own face, in which capital I and small l differ (bars, a tail), and clear of the
        // "Now you try" button beside it (M m and W w are the widest).
        auto* caption = pictureLayer_->add<eng::Text>(set_.caption(item), "caption", kCaptionSize);
        caption->name = "card_caption";
        fitWidth(caption, 2 * (kTryButtonOffset - kTryButtonSize / 2 - 8));
        caption->outlineWidth = 2;
        caption->outline = eng::Color::rgb(70, 40, 15, 200);
        caption->x = width() / 2;
        caption->y = pictureY() + kCardPicture / 2 + kCaptionSize * 0.75f;
        addSameShape(item, caption->y + kCaptionSize * 0.55f + 12);
        if (hand_.canvas()) addReset();
    }

    // V and 2, W and 6, F and 9 are one handshape in ASL, and their pictures show it: a short
    // line under the caption says so, so the learner does not look for a difference.
    void addSameShape(const std::string& item, float y) {
        static const std::map<std::string, std::string> twins = {{"v", "2"}, {"2", "v"}, {"w", "6"},
                                                                 {"6", "w"}, {"f", "9"}, {"9", "f"}};
        auto it = twins.find(item);
        if (it == twins.end()) return;
        auto* line = pictureLayer_->add<eng::Text>(translations("same_as_" + it->second, lang()), font(),
                                                   kSameShapeSize, eng::Color::rgb(74, 47, 27));
        line->name = "card_same_shape";
        fitWidth(line, width() - 2 * kArrowSize);
        line->x = width() / 2;
        line->y = y;
    }

    nlohmann::json state() const override {
        nlohmann::json s = SignScreen::state();
        if (hand_.canvas()) {
            s["hand_turn"] = {hand_.yaw(), hand_.pitch()};
            s["hand_moving"] = hand_.moving();
            s["hand_preparing"] = CardHand::preparing();
        }
        return s;
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newSignCard(Model& model, const SignSet& set) {
    return std::make_unique<SignCard>(model, set);
}

}  // namespace quindle
