// Frame cost of a busy screen, headless: 500 pictures, 200 texts and 2,000 additive particles,
// updated and drawn by the software renderer at 640 x 1024. Prints the median and the 95th
// percentile of update + render per frame. `--shot FILE.png` writes the last frame, for comparing
// two builds with bench_shot_diff.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/Engine.h"
#include "engine/particles/Particles.h"
#include "engine/render/Renderer.h"

int main(int argc, char** argv) {
    const std::string shot = argc == 3 && std::string(argv[1]) == "--shot" ? argv[2] : "";
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_TIMER);
    const std::string assets = QUINDLE_ASSETS;
    eng::VirtualClock clock;
    eng::EventLog log;
    log.setEnabled(false);
    eng::SystemInfo sys;
    sys.resourceDir = assets;
    sys.documentsDir = "/tmp";
    eng::ContentArea area = eng::chooseContentArea("Desktop", 640, 1024);
    auto renderer = eng::Renderer::createOffscreen(640, 1024);
    renderer->setFolders(assets, "/tmp");
    eng::FontSet fonts;
    fonts.defaultFile = assets + "/fonts/bold.ttf";
    fonts.fallbackFile = assets + "/fonts/cjk.ttf";
    renderer->setFonts(fonts);
    renderer->setDensity(area.scale);
    eng::Services s = eng::headlessServices(assets, clock, log);
    eng::Engine engine(clock, &clock, sys, area, std::move(s), log);

    auto& root = engine.stage().scenes();
    const char* pictures[] = {"zorvik/a.png", "button/btn_ans_1.png", "images/quindle_bg.png", "images/tick.png"};
    for (int i = 0; i < 500; ++i) {
        auto* img = root.add<eng::Image>(pictures[i % 4], 40, 40);
        img->x = float(i % 20) * 16 + 8;
        img->y = float(i / 20) * 20 + 10;
        img->rotation = float(i % 30);
    }
    std::vector<eng::Text*> texts;
    for (int i = 0; i < 200; ++i) {
        auto* t = root.add<eng::Text>("Score " + std::to_string(i), "", 12, eng::Color::rgb(255, 0, 0));
        t->x = float(i % 10) * 32 + 16;
        t->y = float(i / 10) * 25 + 12;
        texts.push_back(t);
    }
    eng::ParticleSystem ps(engine.random(), nullptr);
    eng::ParticleType spark;
    spark.images = {"images/spark.png"};
    spark.width = 6;
    spark.height = 24;
    spark.startSpeed = 40;
    spark.directionVariation = 360;
    spark.lifeTime = 100000;
    spark.killOutsideScreen = false;
    spark.blend = eng::Blend::Additive;
    ps.createType("Sparks", spark);
    ps.createEmitter("E", 160, 256, 0, false);
    ps.attach("E", "Sparks", 2000 * 60.0f, 1000.0f / 60, 0);  // all 2,000 in the first frame
    ps.start("E");
    ps.update(1000.0 / 60);
    root.add<eng::ParticleLayer>(&ps);

    std::vector<double> ms, updateMs;
    const int frames = 300;
    for (int k = 0; k < frames; ++k) {
        clock.advance(1000.0 / 60);
        texts[k % texts.size()]->setText("Score " + std::to_string(k));  // one text changes a frame
        auto t0 = std::chrono::steady_clock::now();
        engine.frame(1000.0 / 60);
        ps.update(1000.0 / 60);
        auto tu = std::chrono::steady_clock::now();
        updateMs.push_back(std::chrono::duration<double, std::milli>(tu - t0).count());
        renderer->render(engine.stage().root(), engine.area());
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (!shot.empty() && !renderer->screenshot(engine.stage().root(), engine.area(), shot)) return 1;
    std::sort(ms.begin(), ms.end());
    std::sort(updateMs.begin(), updateMs.end());
    std::printf("busy screen (500 pictures, 200 texts, %zu additive particles), software renderer 640x1024, %s build\n",
                ps.particleCount(), QUINDLE_BUILD_TYPE);
    std::printf("update+render per frame: median %.2f ms, p95 %.2f ms, max %.2f ms; draw calls %d\n", ms[frames / 2],
                ms[frames * 95 / 100], ms.back(), renderer->lastDrawCalls());
    std::printf("of which update: median %.3f ms\n", updateMs[frames / 2]);
    return 0;
}
