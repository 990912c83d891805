// The engine: every service the screens may use, the display tree and the frame step.
// One instance per app run, created by the app's main() with the backends it chose.
// Main thread only.
#pragma once
#include <memory>

#include "engine/ads/Ads.h"
#include "engine/audio/Audio.h"
#include "engine/camera/Camera.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"
#include "engine/core/Random.h"
#include "engine/display/ContentArea.h"
#include "engine/display/Shapes.h"
#include "engine/http/Http.h"
#include "engine/input/Stage.h"
#include "engine/scene/Scene.h"
#include "engine/system/NativeAlert.h"
#include "engine/system/System.h"
#include "engine/time/Scheduler.h"

namespace eng {

class Gui;
class Renderer;

struct Services {
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Http> http;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Ads> ads;
    std::unique_ptr<NativeAlert> alert;
};

// The headless set, as the driver, the tests and the benchmarks use it: silent audio that records
// what it is asked, real HTTP that records every URL, no camera, no ad provider, recorded alerts.
Services headlessServices(const std::string& resourceDir, const Clock& clock, EventLog& log);

class Engine {
public:
    // `virtualClock` is the same object as `clock` under the driver, null in the window.
    Engine(Clock& clock, VirtualClock* virtualClock, SystemInfo system, ContentArea area, Services services,
           EventLog& log);
    ~Engine();

    Clock& clock() { return clock_; }
    double now() const { return clock_.nowMs(); }
    Scheduler& scheduler() { return scheduler_; }
    Stage& stage() { return stage_; }
    Director& director() { return *director_; }
    Gui& gui() { return *gui_; }
    Audio& audio() { return *services_.audio; }
    Http& http() { return *services_.http; }
    Camera& camera() { return *services_.camera; }
    Ads& ads() { return *services_.ads; }
    NativeAlert& alert() { return *services_.alert; }
    EventLog& log() { return log_; }
    Random& random() { return random_; }
    const SystemInfo& system() const { return system_; }
    ContentArea& area() { return area_; }
    Renderer* renderer() const { return renderer_; }
    void setRenderer(Renderer* r) { renderer_ = r; }

    // Shorthands for scene code.
    TaskId every(double ms, std::function<void()> fn, int times = 0) {
        return scheduler_.every(now(), ms, std::move(fn), times);
    }
    TaskId after(double ms, std::function<void()> fn) { return scheduler_.after(now(), ms, std::move(fn)); }
    TaskId tween(Object* o, TweenTo to, double ms, double delayMs = 0, std::function<void()> done = {}) {
        return scheduler_.tween(now(), o, to, ms, delayMs, std::move(done));
    }

    // One frame at the clock's current time, dtMs after the previous one: completions of
    // requests, captures and ad events; timers, tweens, frame callbacks; the transition; then the
    // scene requests made meanwhile.
    void frame(double dtMs);
    // Applies scene requests and frees removed objects; safe between any two handlers.
    void safePoint();

    // A key from the window or the driver. F11 switches full screen. While a text is edited the
    // editing keys go to it (Escape ends it); an open message box takes every key and Enter or
    // Escape closes it, as its button does; otherwise the stage's bindings get it. True when
    // something took the key.
    bool pressKey(Key key);
    // Typed text (UTF-8) from the window's keyboard or the driver: into the field being edited, or
    // else into a shown field that opens on typing (TextFieldOptions::typingOpens). False when
    // no field took it.
    bool typeText(const std::string& utf8);
    // Ends the app as closing the window does (the window loop and the driver stop).
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    uint64_t frames() const { return frames_; }

private:
    Clock& clock_;
    SystemInfo system_;
    ContentArea area_;
    Services services_;
    EventLog& log_;
    Random random_;
    Scheduler scheduler_;
    Stage stage_;
    std::unique_ptr<Director> director_;
    std::unique_ptr<Gui> gui_;
    Renderer* renderer_ = nullptr;
    uint64_t frames_ = 0;
    bool quitRequested_ = false;
};

}  // namespace eng
