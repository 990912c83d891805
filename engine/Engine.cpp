#include "engine/Engine.h"

#include "engine/render/Renderer.h"
#include "engine/ui/Gui.h"

namespace eng {

Services headlessServices(const std::string& resourceDir, const Clock& clock, EventLog& log) {
    Services s;
    s.audio = makeHeadlessAudio(resourceDir, clock, log);
    s.http = makeRecordingHttp(makeCurlHttp(), log);
    s.camera = makeNoCamera();
    s.ads = makeDesktopAds(false, clock, log);
    s.alert = makeRecordingAlert(clock, log);
    return s;
}

Engine::Engine(Clock& clock, VirtualClock* virtualClock, SystemInfo system, ContentArea area, Services services,
               EventLog& log)
    : clock_(clock),
      system_(std::move(system)),
      area_(area),
      services_(std::move(services)),
      log_(log),
      scheduler_(virtualClock) {
    director_ = std::make_unique<Director>(*this);
    gui_ = std::make_unique<Gui>(*this);
    stage_.afterDispatch = [this] { safePoint(); };
    scheduler_.afterEach = [this] { director_->apply(); };
}

Engine::~Engine() {
    // Scenes first: their destroy steps may still use the services.
    director_.reset();
    stage_.root().clear();
    flushRetiredObjects();
    gui_.reset();
}

void Engine::frame(double dtMs) {
    ++frames_;
    services_.http->poll();
    safePoint();
    services_.camera->poll();
    services_.ads->update();
    safePoint();
    scheduler_.update(now(), dtMs);
    safePoint();
    director_->update(now());
    safePoint();
}

void Engine::safePoint() {
    director_->apply();
    flushRetiredObjects();
    stage_.keyFocus().follow();
}

bool Engine::pressKey(Key key) {
    bool taken = true;
    if (key == Key::FullScreen) {
        if (renderer_) renderer_->setFullScreen(!renderer_->fullScreen());
        else
            taken = false;
    } else if (gui_->editing()) {
        // Escape leaves the text as typed without confirming it; Tab goes on to the next control.
        if (key == Key::Backspace) gui_->backspace();
        else if (key == Key::Enter)
            gui_->enter();
        else if (key == Key::Escape)
            gui_->endEdit();
        else if (key == Key::Tab || key == Key::BackTab) {
            gui_->endEdit();
            stage_.keyFocus().move(key);
        }
    } else if (gui_->alertOpen()) {
        if (key == Key::Enter || key == Key::Escape) gui_->closeAlert();
    } else {
        taken = stage_.pressKey(key);
    }
    safePoint();
    return taken;
}

bool Engine::typeText(const std::string& utf8) {
    if (!gui_->editing()) {
        TextField* field = gui_->alertOpen() ? nullptr : gui_->typingField();
        if (!field) return false;
        gui_->beginEdit(*field);
    }
    gui_->typeText(utf8);
    safePoint();
    return true;
}

}  // namespace eng
