#include "app/start.h"

#include "Engine.h"
#include "app/myapp.h"
#include "scenes/scenes.h"

namespace quindle {

void start(eng::Engine& engine) {
    MyApp& app = myapp();
    app.engine = &engine;
    globals()._W = engine.area().width;
    globals()._H = engine.area().height;
    app.fontBold = "HelveticaNeue";
    registerScenes(engine.director());
    engine.director().gotoScene("scr_main");
}

}  // namespace quindle
