#include "driver/Driver.h"

#include <cmath>
#include <iostream>

#include "Engine.h"
#include "particles/Particles.h"
#include "render/Renderer.h"
#include "ui/Gui.h"
#include "ui/Widgets.h"

namespace eng {

using nlohmann::json;

Driver::Driver(Engine& engine, VirtualClock& clock, Renderer& renderer, int fps, std::function<json()> appState)
    : engine_(engine), clock_(clock), renderer_(renderer), fps_(fps > 0 ? fps : 60), appState_(std::move(appState)) {}

int Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        json answer;
        json cmd = json::parse(line, nullptr, false);
        if (cmd.is_discarded() || !cmd.is_object())
            answer = {{"ok", false}, {"error", "The command is not a JSON object."}};
        else {
            try {
                answer = handle(cmd);
            } catch (const std::exception& e) {
                answer = {{"ok", false}, {"error", std::string("The command failed: ") + e.what()}};
            }
        }
        out << answer.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
        out.flush();
    }
    return 0;
}

json Driver::advance(double ms) {
    const double target = clock_.nowMs() + std::max(ms, 0.0);
    const double step = 1000.0 / fps_;
    uint64_t ran = 0;
    for (;;) {
        double t = double(nextFrame_) * 1000.0 / fps_;
        if (t > target + 1e-6) break;
        clock_.set(t);
        engine_.frame(step);
        ++nextFrame_;
        ++ran;
    }
    clock_.set(target);
    return {{"ok", true}, {"t", target}, {"frames", ran}};
}

namespace {

struct Walker {
    const Stage& stage;
    json& out;

    static void place(const Object& o, json& j) {
        Affine m = o.worldTransform();
        float l, t, r, b;
        o.localBounds(l, t, r, b);
        float cx, cy;
        m.apply((l + r) / 2, (t + b) / 2, cx, cy);
        float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        j["x"] = cx;
        j["y"] = cy;
        j["w"] = (r - l) * sx;
        j["h"] = (b - t) * sy;
        float rot = std::atan2(m.b, m.a) * 180.0f / float(M_PI);
        if (std::fabs(rot) < 1e-4f) rot = 0;
        j["rotation"] = rot;
        j["alpha"] = o.worldAlpha();
    }

    std::string layerOf(const Object& o) const {
        const Object* c = &o;
        while (c->parent()) {
            const Group* p = c->parent();
            if (p == &const_cast<Stage&>(stage).scenes()) return c->name;
            if (p == &const_cast<Stage&>(stage).overlays()) return c->role + "." + c->name;
            if (p == &const_cast<Stage&>(stage).gui()) return "gui";
            if (p == &const_cast<Stage&>(stage).banner()) return "banner";
            c = p;
        }
        return "";
    }

    void visit(const Object& o) {
        if (!o.visible || !o.alive()) return;
        json j;
        if (o.role == "field") {
            const auto& f = static_cast<const TextField&>(o);
            j = {{"kind", "field"}, {"name", o.name}, {"text", f.text()}};
            place(o, j);
        } else if (o.role == "switch") {
            const auto& s = static_cast<const RadioSwitch&>(o);
            j = {{"kind", "switch"}, {"name", o.name}, {"on", s.on()}};
            place(o, j);
        } else {
            switch (o.kind()) {
                case Kind::Group: {
                    const auto& g = static_cast<const Group&>(o);
                    for (size_t i = 0; i < g.numChildren(); ++i) visit(*g.child(i));
                    return;
                }
                case Kind::Image: {
                    const auto& img = static_cast<const Image&>(o);
                    j = {{"kind", "image"}, {"image", img.path()}};
                    break;
                }
                case Kind::Text: j = {{"kind", "text"}, {"text", static_cast<const Text&>(o).text()}}; break;
                case Kind::Rect: j = {{"kind", "rect"}}; break;
                case Kind::Particles: {
                    particles(static_cast<const ParticleLayer&>(o));
                    return;
                }
            }
            if (!o.name.empty()) j["name"] = o.name;
            place(o, j);
        }
        j["layer"] = layerOf(o);
        out.push_back(std::move(j));
    }

    void particles(const ParticleLayer& pl) {
        if (!pl.system()) return;
        struct Sink final : SpriteSink {
            Walker& w;
            const ParticleLayer& pl;
            Sink(Walker& w, const ParticleLayer& pl) : w(w), pl(pl) {}
            void sprites(const std::string& image, Blend, std::span<const Sprite> run) override {
                Affine m = pl.worldTransform();
                float a = pl.worldAlpha();
                std::string layer = w.layerOf(pl);
                for (const Sprite& s : run) {
                    float cx, cy;
                    // The centre of the picture, which the anchor may put off the position.
                    float rad = s.rotation * float(M_PI) / 180.0f;
                    float off = (0.5f - s.anchorY) * s.height;
                    m.apply(s.x - std::sin(rad) * off, s.y + std::cos(rad) * off, cx, cy);
                    w.out.push_back({{"kind", "particle"},
                                     {"image", image},
                                     {"x", cx},
                                     {"y", cy},
                                     {"w", s.width},
                                     {"h", s.height},
                                     {"rotation", s.rotation},
                                     {"alpha", s.alpha * a},
                                     {"layer", layer}});
                }
            }
        } sink(*this, pl);
        pl.system()->draw(sink);
    }
};

}  // namespace

json Driver::tree() const {
    json out = json::array();
    Walker w{engine_.stage(), out};
    w.visit(const_cast<Engine&>(engine_).stage().root());
    return out;
}

bool Driver::select(const json& cmd, json& found, std::string& error) const {
    if (cmd.contains("x") && cmd.contains("y") && !cmd.contains("name") && !cmd.contains("image") &&
        !cmd.contains("text")) {
        found = {{"x", cmd["x"]}, {"y", cmd["y"]}};
        return true;
    }
    std::string key, value;
    for (const char* k : {"name", "image", "text"})
        if (cmd.contains(k) && cmd[k].is_string()) {
            key = k;
            value = cmd[k].get<std::string>();
        }
    if (key.empty()) {
        error = "Give a selector: x and y, name, image or text.";
        return false;
    }
    json objects = tree();
    for (size_t i = objects.size(); i-- > 0;) {
        const json& o = objects[i];
        if (o.contains(key) && o[key].is_string() && o[key].get<std::string>() == value) {
            found = o;
            return true;
        }
    }
    error = "No visible object has " + key + " \"" + value + "\".";
    return false;
}

json Driver::handle(const json& cmd) {
    const std::string op = cmd.value("op", "");
    auto fail = [](const std::string& e) { return json{{"ok", false}, {"error", e}}; };
    auto num = [&](const char* k, double dflt) {
        return cmd.contains(k) && cmd[k].is_number() ? cmd[k].get<double>() : dflt;
    };
    if (op == "advance") {
        if (!cmd.contains("ms") || !cmd["ms"].is_number()) return fail("advance needs ms, a number.");
        return advance(cmd["ms"].get<double>());
    }
    if (op == "settle") {
        size_t pending = engine_.http().waitArrived(int(num("timeout_ms", 1000)));
        engine_.http().poll();
        engine_.safePoint();
        return {{"ok", true}, {"pending", pending}};
    }
    if (op == "touch") {
        std::string phase = cmd.value("phase", "");
        TouchPhase p;
        if (phase == "began") p = TouchPhase::Began;
        else if (phase == "moved")
            p = TouchPhase::Moved;
        else if (phase == "ended")
            p = TouchPhase::Ended;
        else
            return fail("phase must be began, moved or ended.");
        if (!cmd.contains("x") || !cmd.contains("y")) return fail("touch needs x and y.");
        engine_.stage().touch(p, float(num("x", 0)), float(num("y", 0)));
        return {{"ok", true}};
    }
    if (op == "tap") {
        json at;
        std::string error;
        if (!select(cmd, at, error)) return fail(error);
        float x = at["x"].get<float>(), y = at["y"].get<float>();
        engine_.stage().touch(TouchPhase::Began, x, y);
        engine_.stage().touch(TouchPhase::Ended, x, y);
        return {{"ok", true}, {"x", x}, {"y", y}};
    }
    if (op == "text") {
        if (!cmd.contains("text") || !cmd["text"].is_string()) return fail("text needs text, a string.");
        if (!engine_.gui().editing()) return fail("No text field is being edited.");
        engine_.gui().typeText(cmd["text"].get<std::string>());
        engine_.safePoint();
        return {{"ok", true}};
    }
    if (op == "key") {
        std::string key = cmd.value("key", "");
        int repeat = int(num("repeat", 1));
        if (key != "backspace" && key != "enter") return fail("key must be backspace or enter.");
        for (int i = 0; i < repeat; ++i) {
            if (key == "backspace") engine_.gui().backspace();
            else
                engine_.gui().enter();
        }
        engine_.safePoint();
        return {{"ok", true}};
    }
    if (op == "scene") return {{"ok", true}, {"scene", engine_.director().currentName()}};
    if (op == "tree") return {{"ok", true}, {"objects", tree()}};
    if (op == "find") {
        json at;
        std::string error;
        if (!select(cmd, at, error)) return fail(error);
        if (!at.contains("kind")) {
            // A point: the topmost visible object whose box holds it.
            json objects = tree();
            float x = at["x"].get<float>(), y = at["y"].get<float>();
            for (size_t i = objects.size(); i-- > 0;) {
                const json& o = objects[i];
                float ox = o["x"], oy = o["y"], w = o.value("w", 0.0f), h = o.value("h", 0.0f);
                if (std::fabs(x - ox) <= w / 2 && std::fabs(y - oy) <= h / 2) return {{"ok", true}, {"object", o}};
            }
            return fail("No visible object lies at that point.");
        }
        return {{"ok", true}, {"object", at}};
    }
    if (op == "state") {
        json s = appState_ ? appState_() : json::object();
        json answer = {
            {"ok", true}, {"globals", s.value("globals", json::object())}, {"myapp", s.value("myapp", json::object())}};
        Scene* sc = engine_.director().current();
        answer["scene_state"] = sc ? sc->state() : json::object();
        return answer;
    }
    if (op == "events") {
        json e = engine_.log().drain();
        e["ok"] = true;
        return e;
    }
    if (op == "screenshot") {
        std::string path = cmd.value("path", "");
        if (path.empty()) return fail("screenshot needs path.");
        if (!renderer_.screenshot(engine_.stage().root(), engine_.area(), path))
            return fail("The screenshot could not be written to " + path + ".");
        return {{"ok", true}};
    }
    if (op == "quit") {
        quit_ = true;
        return {{"ok", true}};
    }
    return fail("Unknown op \"" + op + "\".");
}

}  // namespace eng
