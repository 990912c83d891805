// The whole app in-process, as the driver runs it: the real start sequence and scenes on the
// headless backends and the virtual clock, commands through the driver's own handler, and the
// engine at hand for what the driver does not report (which scenes exist, the database).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/driver/Driver.h"
#include "engine/render/Renderer.h"

namespace qtest {

struct AppOptions {
    std::string platform = "desktop", model = "Desktop", locale = "en_US", language;
    int screenW = 640, screenH = 1024;
    bool simulator = false;
    std::string camera;                                        // a JPEG file; empty: no camera
    std::function<std::unique_ptr<eng::Camera>()> makeCamera;  // set: this camera instead
    bool fakeAds = false;
    std::string server = "http://127.0.0.1:9/";  // the discard port: nothing answers
    std::string documents;                       // empty: a fresh folder
    bool holdFirstScene = false;                 // leave the menu requested but unbuilt until engine->safePoint()
    std::string date;                            // the wall time at launch, as --date takes it; empty: now
};

class App {
public:
    explicit App(AppOptions o = {});
    ~App();

    nlohmann::json cmd(const nlohmann::json& c);
    nlohmann::json ok(const nlohmann::json& c);  // fails the test unless ok
    void advance(double ms) { ok({{"op", "advance"}, {"ms", ms}}); }
    void tapName(const std::string& n) { ok({{"op", "tap"}, {"name", n}}); }
    void settle() { ok({{"op", "settle"}, {"timeout_ms", 5000}}); }
    std::string scene() { return engine->director().currentName(); }
    nlohmann::json events() { return ok({{"op", "events"}}); }
    nlohmann::json state() { return ok({{"op", "state"}}); }
    // The topmost visible object with this member value, or null.
    nlohmann::json find(const std::string& key, const std::string& value);
    // Goes to a scene as another screen's home button would, and lets the move finish.
    void goTo(const std::string& scene);

    AppOptions opt;
    std::string documents;
    eng::VirtualClock clock;
    eng::EventLog log;
    std::unique_ptr<eng::Renderer> renderer;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::Driver> driver;
};

// Reads a whole file ("" when absent).
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Runs SQL on a database file, creating it when absent.
void execDb(const std::string& path, const std::string& sql);
// The rows of a query on a database file, as JSON objects.
nlohmann::json queryDb(const std::string& path, const std::string& sql);

}  // namespace qtest
