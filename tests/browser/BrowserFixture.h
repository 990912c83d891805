// What the browser and practice tests share: reaching a screen from the menu as a user does, and
// reading back what it shows and plays.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DriverProcess.h"

namespace btest {

using nlohmann::json;

// Taps a menu button ("letters", "numbers", "practice") and lets the slide end.
inline void openFromMenu(qtest::DriverProcess& app, const std::string& button, const std::string& scene) {
    ASSERT_EQ(app.scene(), "scr_main");
    app.tapName(button);
    app.advance(200);
    ASSERT_EQ(app.scene(), scene);
    app.events();  // the menu's own sounds are not the screen's
}

// The resource paths of the sounds played since the last look.
inline std::vector<std::string> sounds(qtest::DriverProcess& app) {
    std::vector<std::string> out;
    const json events = app.events();
    for (auto& s : events["sounds"]) out.push_back(s["file"]);
    return out;
}

// The one visible object of that name (a button's picture when `kind` is "image").
inline json only(qtest::DriverProcess& app, const std::string& name, const std::string& kind = "") {
    json pattern = {{"name", name}};
    if (!kind.empty()) pattern["kind"] = kind;
    auto found = app.findAll(pattern);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? json::object() : found[0];
}

inline json sceneState(qtest::DriverProcess& app) { return app.state()["scene_state"]; }

// Every visible object drawn by the named scene or one of its own layers.
inline std::vector<json> objectsOf(qtest::DriverProcess& app, const std::string& scene) {
    std::vector<json> out;
    for (auto& o : app.tree()) {
        std::string layer = o.value("layer", "");
        if (layer == scene || layer.rfind(scene + ".", 0) == 0) out.push_back(o);
    }
    return out;
}

}  // namespace btest
