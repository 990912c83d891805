#include "tests/app/AppFixture.h"

#include <SDL.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Desktop.h"
#include "app/Start.h"
#include "engine/core/Console.h"
#include "model/Calendar.h"
#include "model/Database.h"
#include "model/Model.h"
#include "model/Player.h"
#include "model/Utility.h"
#include "net/RankingRequests.h"
#include "tests/support/DriverProcess.h"

namespace qtest {

App::App(AppOptions o) : opt(std::move(o)) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    documents = opt.documents.empty() ? makeTempDir("quindle-app") : opt.documents;
    eng::SystemOverrides ov;
    ov.platform = opt.platform;
    ov.model = opt.model;
    ov.locale = opt.locale;
    if (!opt.language.empty()) ov.language = opt.language;
    ov.screenW = opt.screenW;
    ov.screenH = opt.screenH;
    ov.simulator = opt.simulator;
    ov.documentsDir = documents;
    ov.resourceDir = QUINDLE_ASSETS;
    eng::SystemInfo sys = eng::querySystem(ov, quindle::kAppFolders);
    eng::ContentArea area = eng::chooseContentArea(sys.model, sys.screenW, sys.screenH);
    eng::setConsoleLog(&log);
    renderer = eng::Renderer::createOffscreen(sys.screenW, sys.screenH);
    renderer->setFolders(sys.resourceDir, sys.documentsDir);
    eng::FontSet fonts;
    fonts.defaultFile = std::string(QUINDLE_ASSETS) + "/fonts/bold.ttf";
    fonts.fallbackFile = std::string(QUINDLE_ASSETS) + "/fonts/cjk.ttf";
    fonts.named["caption"] = std::string(QUINDLE_ASSETS) + "/fonts/caption.ttf";
    renderer->setFonts(fonts);
    renderer->setDensity(area.scale);
    eng::Services s = eng::headlessServices(sys.resourceDir, clock, log);
    if (opt.makeCamera) s.camera = opt.makeCamera();
    else if (!opt.camera.empty())
        s.camera = eng::makeFileCamera(opt.camera);
    if (opt.fakeAds) s.ads = eng::makeDesktopAds(true, clock, log);
    engine = std::make_unique<eng::Engine>(clock, &clock, sys, area, std::move(s), log);
    engine->setRenderer(renderer.get());
    engine->random().fix(7);
    quindle::appModel().serverUrl = opt.server;
    if (!opt.date.empty()) quindle::appModel().launchWallMs = quindle::parseLocalTime(opt.date);
    quindle::start(*engine);
    if (!opt.holdFirstScene) engine->safePoint();
    driver = std::make_unique<eng::Driver>(*engine, clock, *renderer, 60,
                                           [] { return quindle::appStateJson(quindle::appModel()); });
}

App::~App() {
    quindle::closePlayerDatabase();
    quindle::appModel().launchWallMs = -1;
    // Scenes go with the engine; nothing of this run may reach the next one.
    driver.reset();
    engine.reset();
    quindle::appModel().engine = nullptr;
    quindle::net::setClient(nullptr);
    quindle::setFolders("", "");
    eng::setConsoleLog(nullptr);
    renderer.reset();
    if (opt.documents.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(documents, ec);
    }
}

nlohmann::json App::cmd(const nlohmann::json& c) { return driver->handle(c); }

nlohmann::json App::ok(const nlohmann::json& c) {
    nlohmann::json a = cmd(c);
    EXPECT_EQ(a.value("ok", false), true) << c.dump() << " -> " << a.dump();
    return a;
}

nlohmann::json App::find(const std::string& key, const std::string& value) {
    nlohmann::json a = cmd({{"op", "find"}, {key, value}});
    return a.value("ok", false) ? a["object"] : nlohmann::json();
}

void App::goTo(const std::string& scene) {
    engine->director().gotoScene(scene, eng::Effect::SlideLeft, 100);
    engine->safePoint();
    advance(200);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void execDb(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

nlohmann::json queryDb(const std::string& path, const std::string& sql) {
    std::string error;
    auto db = quindle::Database::open(path, error);
    if (!db) return nlohmann::json::array();
    auto rows = db->query(sql);
    return rows ? nlohmann::json(*rows) : nlohmann::json::array();
}

}  // namespace qtest
