// What the list and the card of the sign browser share: the set, the wood, the home button and
// the card position they report. Private to sign_list.cpp and sign_card.cpp.
#pragma once
#include <string>

#include "Engine.h"
#include "model/myapp.h"
#include "scenes/home_button.h"
#include "scenes/sign_set.h"
#include "ui/Button.h"

namespace quindle {

class SignScreen : public eng::Scene {
protected:
    explicit SignScreen(const SignSet& set) : set_(set) {}

    // The ad banner lies over the bottom of every screen; nothing of the browser goes under it.
    static constexpr float kBannerReserve = 50;
    static constexpr float kHomeSize = 60;

    const SignSet& set_;
    // Set once a way out has been taken: the screen stays touchable while it slides or fades
    // away, and a second tap must not go anywhere again.
    bool leaving_ = false;

    float width() { return float(engine().area().width); }
    float height() { return float(engine().area().height); }
    // The height above the banner.
    float usableH() { return height() - kBannerReserve; }
    int size() const { return int(set_.items.size()); }

    void addBackground() {
        auto* bg = view().add<eng::Image>("images/bg_3dwood.png", width(), height());
        bg->x = width() / 2, bg->y = height() / 2;
    }

    eng::Button* addHome(std::string target) {
        return addHomeButton(view(), engine().stage(), "home", kHomeSize, width() - 10 - kHomeSize / 2,
                             usableH() - 10 - kHomeSize / 2, [this, target] {
                                 if (leaving_) return;
                                 leaving_ = true;
                                 myapp().play("drop1");
                                 engine().director().gotoScene(target, eng::Effect::SlideLeft, 100);
                                 engine().director().removeScene(name());
                             });
    }

    nlohmann::json state() const override {
        nlohmann::json s = nlohmann::json::object();
        if (myapp().imageNo) s["image_no"] = *myapp().imageNo;
        return s;
    }
};

}  // namespace quindle
