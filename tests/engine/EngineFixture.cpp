#include "tests/engine/EngineFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "tests/support/DriverProcess.h"

namespace qtest {

void EngineFixture::SetUp() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    resources = makeTempDir("quindle-res");
    documents = makeTempDir("quindle-doc");
    eng::SystemInfo sys;
    sys.resourceDir = resources;
    sys.documentsDir = documents;
    sys.model = model;
    sys.screenW = screenW;
    sys.screenH = screenH;
    eng::ContentArea area = eng::chooseContentArea(sys.model, sys.screenW, sys.screenH);
    renderer = eng::Renderer::createOffscreen(screenW, screenH);
    ASSERT_TRUE(renderer);
    renderer->setFolders(resources, documents);
    eng::FontSet fonts;
    fonts.defaultFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    fonts.fallbackFile = std::string(QUINDLE_ASSETS) + "/fonts/cjk.ttf";
    fonts.moreFallbacks = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
    renderer->setFonts(fonts);
    renderer->setDensity(area.scale);
    eng::Services s = eng::headlessServices(resources, clock, log);
    engine = std::make_unique<eng::Engine>(clock, &clock, sys, area, std::move(s), log);
    engine->setRenderer(renderer.get());
}

void EngineFixture::TearDown() {
    engine.reset();
    renderer.reset();
    std::error_code ec;
    std::filesystem::remove_all(resources, ec);
    std::filesystem::remove_all(documents, ec);
}

void EngineFixture::advance(double ms) {
    double target = clock.nowMs() + ms;
    for (;;) {
        double t = double(frame + 1) * 1000.0 / 60.0;
        if (t > target + 1e-6) break;
        clock.set(t);
        engine->frame(1000.0 / 60.0);
        ++frame;
    }
    clock.set(target);
}

void EngineFixture::writePicture(const std::string& path, int w, int h, uint32_t argb) {
    std::filesystem::path file = std::filesystem::path(resources) / path;
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
}

}  // namespace qtest
