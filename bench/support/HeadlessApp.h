// The whole app in-process for the benchmarks: headless services on a virtual clock, the software
// renderer at 640 x 1024, a fixed random seed and a server address nothing listens on. Each frame
// advances the clock one 60th of a second and times the engine's update and the render apart.
#pragma once

#include <SDL.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Start.h"
#include "engine/Engine.h"
#include "engine/render/Renderer.h"
#include "model/Model.h"
#include "model/Player.h"

namespace bench {

constexpr double kFrameMs = 1000.0 / 60;

using Steady = std::chrono::steady_clock;
inline double usSince(Steady::time_point t0) {
    return std::chrono::duration<double, std::micro>(Steady::now() - t0).count();
}

// What a headless benchmark sets up before the app: SDL without a window or sound, and a fresh
// documents folder under /tmp; both gone again when it ends.
class HeadlessSession {
public:
    HeadlessSession() {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS);
        char tmpl[] = "/tmp/quindle-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("quindle bench: a documents folder in /tmp");
            std::exit(1);
        }
        docs_ = tmpl;
    }
    ~HeadlessSession() {
        std::error_code ec;
        std::filesystem::remove_all(docs_, ec);
        SDL_Quit();
    }
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    const std::string& docs() const { return docs_; }
    // For the first line of the figures: a sanitized build's are not worth reading.
    static const char* sanitizers() {
#ifdef QUINDLE_SANITIZED
        return "on (figures not meaningful)";
#else
        return "off";
#endif
    }

private:
    std::string docs_;
};

struct FrameTimes {
    double update = 0, render = 0;  // microseconds
};

class HeadlessApp {
public:
    // Makes the app's camera on its clock; none: no camera.
    using CameraMaker = std::function<std::unique_ptr<eng::Camera>(const eng::Clock&)>;

    // Settings of appModel() the start-up should see (e.g. launchWallMs) are set before this.
    HeadlessApp(const std::string& assets, const std::string& docs, const CameraMaker& makeCamera = {}) {
        log_.setEnabled(false);
        eng::SystemInfo sys;
        sys.resourceDir = assets;
        sys.documentsDir = docs;
        sys.localeLanguage = "en";
        area_ = eng::chooseContentArea("Desktop", 640, 1024);
        renderer_ = eng::Renderer::createOffscreen(640, 1024);
        renderer_->setFolders(assets, docs);
        eng::FontSet fonts;
        fonts.defaultFile = assets + "/fonts/bold.ttf";
        fonts.fallbackFile = assets + "/fonts/cjk.ttf";
        renderer_->setFonts(fonts);
        renderer_->setDensity(area_.scale);
        eng::Services s = eng::headlessServices(assets, clock_, log_);
        if (makeCamera) s.camera = makeCamera(clock_);
        engine_ = std::make_unique<eng::Engine>(clock_, &clock_, sys, area_, std::move(s), log_);
        engine_->setRenderer(renderer_.get());
        engine_->random().fix(7);
        // Nothing listens on the discard port: a score upload fails at once, off the frame.
        quindle::appModel().serverUrl = "http://127.0.0.1:9/";
        quindle::start(*engine_);
        engine_->safePoint();
    }
    ~HeadlessApp() { quindle::closePlayerDatabase(); }
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    FrameTimes frame() {
        clock_.advance(kFrameMs);
        FrameTimes t;
        auto t0 = Steady::now();
        engine_->frame(kFrameMs);
        t.update = usSince(t0);
        auto t1 = Steady::now();
        renderer_->render(engine_->stage().root(), engine_->area());
        t.render = usSince(t1);
        return t;
    }

    eng::Engine& engine() { return *engine_; }
    eng::Renderer& renderer() { return *renderer_; }
    double now() const { return clock_.nowMs(); }

private:
    eng::VirtualClock clock_;
    eng::EventLog log_;
    eng::ContentArea area_;
    std::unique_ptr<eng::Renderer> renderer_;
    std::unique_ptr<eng::Engine> engine_;
};

}  // namespace bench
