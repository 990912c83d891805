// What the list and the card of the sign browser share: the set, the wood, the home button and
// the card position they report. Private to SignList.cpp and SignCard.cpp.
#pragma once
#include <string>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "scenes/HomeButton.h"
#include "scenes/Screen.h"
#include "scenes/SignSet.h"

namespace quindle {

class SignScreen : public Screen {
protected:
    SignScreen(Model& model, const SignSet& set) : Screen(model), set_(set) {}

    static constexpr float kHomeSize = 60;

    const SignSet& set_;
    int size() const { return int(set_.items.size()); }

    void addBackground() {
        auto* bg = view().add<eng::Image>("images/bg_3dwood.png", width(), height());
        bg->x = width() / 2, bg->y = height() / 2;
    }

    eng::Button* addHome(std::string target) {
        return addHomeButton(view(), engine().stage(), "home", kHomeSize, width() - 10 - kHomeSize / 2,
                             usableHeight() - 10 - kHomeSize / 2, [this, target] { leaveTo(target); });
    }

    nlohmann::json state() const override {
        nlohmann::json s = nlohmann::json::object();
        if (model().imageNo) s["image_no"] = *model().imageNo;
        return s;
    }
};

}  // namespace quindle
