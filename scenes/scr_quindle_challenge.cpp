// TODO(first build): the screen's own content lands with its screen; until then it says its name
// and leads back to the menu.
#include "Engine.h"
#include "scenes/scenes.h"
#include "ui/Button.h"

namespace quindle {
namespace {

class Placeholder final : public eng::Scene {
    void create() override {
        auto* t = view().add<eng::Text>("scr_quindle_challenge", "", 20, eng::Color::rgb(255, 255, 255));
        t->x = engine().area().width / 2.0f;
        t->y = engine().area().height / 2.0f;
    }
};

}  // namespace

std::unique_ptr<eng::Scene> new_scr_quindle_challenge() { return std::make_unique<Placeholder>(); }

}  // namespace quindle
