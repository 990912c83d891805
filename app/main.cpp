// quindle: picks the backends (the one place that does), builds the engine, starts the app and
// runs it in a window or under the driver.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/Desktop.h"
#include "app/HandOp.h"
#include "app/Options.h"
#include "app/Start.h"
#include "engine/Engine.h"
#include "engine/camera/PlaybackCamera.h"
#include "engine/core/Ascii.h"
#include "engine/core/Console.h"
#include "engine/driver/Driver.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowLoop.h"
#include "engine/system/Platform.h"
#include "model/Database.h"
#include "model/Model.h"
#include "model/Player.h"

#ifndef QUINDLE_SERVER_URL
#define QUINDLE_SERVER_URL "http://127.0.0.1:8765/"
#endif

namespace {

// What is wrong with a resource folder named on the command line, or "" when it is one of ours.
// Taken as it is, a wrong folder would only show as every picture and sound failing one by one.
std::string resourceFolderFault(const std::string& dir, const std::string& marker) {
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return "no such folder";
    if (!std::filesystem::is_directory(dir, ec)) return "not a folder";
    if (!std::filesystem::exists(std::filesystem::path(dir) / marker, ec))
        return "holds no Quindle resources (no " + marker + ")";
    return "";
}

std::string firstExisting(std::initializer_list<std::string> files) {
    for (const auto& f : files)
        if (std::filesystem::exists(f)) return f;
    return "";
}

eng::FontSet fontsFor(const std::string& resources) {
    eng::FontSet f;
    f.defaultFile =
        firstExisting({resources + "/fonts/bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
    // Our own subset holds every character of the interface; the system's full CJK fonts, where
    // installed, draw what players type beyond it.
    f.fallbackFile = firstExisting({resources + "/fonts/cjk.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
    f.named["caption"] = resources + "/fonts/caption.ttf";
    for (const char* sys :
         {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
          "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"})
        if (std::filesystem::exists(sys) && sys != f.fallbackFile) f.moreFallbacks.push_back(sys);
    return f;
}

bool isJpegName(const std::string& path) {
    const std::string ext = eng::asciiLower(std::filesystem::path(path).extension().string());
    return ext == ".jpg" || ext == ".jpeg";
}

std::unique_ptr<eng::Camera> chooseCamera(const quindle::Options& o, const eng::Clock& clock) {
    if (o.camera == "none") return eng::makeNoCamera();
    // A JPEG is the photo every capture gives; a folder of frames or a video plays as the live
    // picture.
    if (!o.camera.empty() && isJpegName(o.camera) && !std::filesystem::is_directory(o.camera))
        return eng::makeFileCamera(o.camera);
    if (!o.camera.empty()) {
        std::string error;
        if (auto cam = eng::makePlaybackCamera(o.camera, clock, error)) return cam;
        eng::consoleLine("Camera: " + error + "; running without a camera");
        return eng::makeNoCamera();
    }
    if (o.driver) return eng::makeNoCamera();
    if (auto cam = eng::makeV4l2Camera("")) return cam;
    return eng::makeNoCamera();
}

}  // namespace

int main(int argc, char** argv) {
    quindle::Options opt;
    std::string error;
    if (!quindle::parseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "quindle: %s\n", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(quindle::usage(), stdout);
        return 0;
    }
    if (opt.version) {
        std::puts("Quindle 1.80");
        return 0;
    }

    // Without a display the app would run unseen, holding the player's database.
    if (!opt.driver && !eng::hasDisplay()) {
        std::fprintf(stderr,
                     "quindle: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "--driver runs without one\n");
        return 1;
    }
    if (std::string why = eng::startPlatform({opt.driver, quindle::kDesktopId}); !why.empty()) {
        std::fprintf(stderr, "quindle: SDL: %s\n", why.c_str());
        return 1;
    }

    eng::EventLog log;
    eng::setConsoleLog(&log);
    eng::SystemInfo sys = eng::querySystem(opt.system, quindle::kAppFolders);
    std::string fault;
    if (opt.system.resourceDir) fault = resourceFolderFault(sys.resourceDir, quindle::kAppFolders.resourceMarker);
    if (!fault.empty()) eng::consoleLine("System: --resources " + sys.resourceDir + ": " + fault);
    if (sys.resourceDir.empty() || !fault.empty()) {
        // querySystem or the check above has said what is missing; without pictures and sounds
        // there is no app.
        eng::setConsoleLog(nullptr);
        eng::stopPlatform();
        return 1;
    }
    eng::ContentArea area = eng::chooseContentArea(sys.model, sys.screenW, sys.screenH);

    eng::VirtualClock vclock;
    eng::RealClock rclock;
    eng::Clock& clock = opt.driver ? static_cast<eng::Clock&>(vclock) : static_cast<eng::Clock&>(rclock);

    std::unique_ptr<eng::Renderer> renderer = opt.driver
                                                  ? eng::Renderer::createOffscreen(sys.screenW, sys.screenH)
                                                  : eng::Renderer::createWindow("Quindle", sys.screenW, sys.screenH);
    if (!renderer) {
        std::fprintf(stderr, "quindle: no display could be opened; try --driver\n");
        return 1;
    }
    renderer->setFolders(sys.resourceDir, sys.documentsDir);
    renderer->setWindowIcon(sys.resourceDir + "/" + quindle::kWindowIcon);
    renderer->setFonts(fontsFor(sys.resourceDir));
    renderer->setDensity(area.scale);

    eng::Services services;
    if (!opt.driver) {
        if (eng::startAudioDevice()) services.audio = eng::makeMixerAudio(sys.resourceDir);
        if (!services.audio) eng::consoleLine("Audio: no sound device; muted");
    }
    if (!services.audio) services.audio = eng::makeHeadlessAudio(sys.resourceDir, clock, log);
    services.http = eng::makeRecordingHttp(eng::makeCurlHttp({}, quindle::kUserAgent), log);
    services.camera = chooseCamera(opt, clock);
    services.ads = eng::makeDesktopAds(opt.fakeAds, clock, log);
    services.alert = opt.driver ? eng::makeRecordingAlert(clock, log) : eng::makeSdlAlert();

    int code = 0;
    {
        eng::Engine engine(clock, opt.driver ? &vclock : nullptr, sys, area, std::move(services), log);
        engine.setRenderer(renderer.get());
        if (opt.seed) engine.random().fix(*opt.seed);
        quindle::appModel().serverUrl = opt.server.empty() ? QUINDLE_SERVER_URL : opt.server;
        if (opt.launchWallMs) quindle::appModel().launchWallMs = *opt.launchWallMs;
        quindle::start(engine);
        engine.safePoint();
        if (opt.driver) {
            eng::Driver driver(engine, vclock, *renderer, opt.fps,
                               [] { return quindle::appStateJson(quindle::appModel()); });
            driver.addOp("hand", quindle::handOp);
            code = driver.run(std::cin, std::cout);
        } else {
            code = eng::runWindow(engine, *renderer, opt.fps);
        }
        quindle::closePlayerDatabase();
    }
    eng::setConsoleLog(nullptr);
    renderer.reset();
    eng::stopPlatform();
    return code;
}
