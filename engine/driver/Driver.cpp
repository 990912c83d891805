#include "engine/driver/Driver.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numbers>

#include "engine/Engine.h"
#include "engine/particles/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"

namespace eng {

using nlohmann::json;

Driver::Driver(Engine& engine, VirtualClock& clock, Renderer& renderer, int fps, std::function<json()> appState)
    : engine_(engine), clock_(clock), renderer_(renderer), fps_(fps > 0 ? fps : 60), appState_(std::move(appState)) {}

int Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit_ && !engine_.quitRequested() && std::getline(in, line)) {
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
        // A mirrored object (one negative scale) is told as such, with the turn of its mirror image.
        const bool mirrored = m.a * m.d - m.b * m.c < 0;
        float rot = (mirrored ? std::atan2(-m.b, -m.a) : std::atan2(m.b, m.a)) * 180.0f / std::numbers::pi_v<float>;
        if (std::fabs(rot) < 1e-4f) rot = 0;
        j["rotation"] = rot;
        if (mirrored) j["mirrored"] = true;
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
                case Kind::Canvas: {
                    const auto& c = static_cast<const Canvas&>(o);
                    j = {{"kind", "canvas"},
                         {"subject", c.subject},
                         {"pixels", {c.pixelWidth(), c.pixelHeight()}},
                         {"version", c.version()}};
                    break;
                }
                case Kind::Particles: {
                    particles(static_cast<const ParticleLayer&>(o));
                    return;
                }
            }
            if (!o.name.empty()) j["name"] = o.name;
            place(o, j);
            // A canvas whose painter draws the mirror image (a left hand's sign) is mirrored too.
            if (o.kind() == Kind::Canvas && static_cast<const Canvas&>(o).mirrored) j["mirrored"] = true;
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
                    float rad = s.rotation * std::numbers::pi_v<float> / 180.0f;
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

namespace {

json fail(const std::string& error) { return {{"ok", false}, {"error", error}}; }

double number(const json& cmd, const char* key, double fallback) {
    return cmd.contains(key) && cmd[key].is_number() ? cmd[key].get<double>() : fallback;
}

// A number that is given must lie in its range: a huge or negative one is a mistake to report, not
// one to run (or to turn into an int that overflows).
bool inRange(const json& cmd, const char* key, double lo, double hi) {
    return !cmd.contains(key) || (cmd[key].is_number() && cmd[key].get<double>() >= lo && cmd[key].get<double>() <= hi);
}

// The largest numbers the ops take: one day of virtual time, ten minutes of waiting, ten thousand
// key presses.
constexpr double kMaxAdvanceMs = 86400000, kMaxSettleMs = 600000, kMaxRepeat = 10000;

// "a", "a or b", "a, b or c": the names a refusal lists.
template <class Row, size_t N>
std::string choices(const Row (&rows)[N]) {
    std::string out;
    for (size_t i = 0; i < N; ++i) out += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(rows[i].name);
    return out;
}

struct PhaseRow {
    const char* name;
    TouchPhase phase;
};
const PhaseRow kPhases[] = {{"began", TouchPhase::Began}, {"moved", TouchPhase::Moved}, {"ended", TouchPhase::Ended}};

// The keys of the `key` op, pressed as the window's keyboard presses them.
struct KeyRow {
    const char* name;
    Key key;
};
const KeyRow kKeys[] = {{"backspace", Key::Backspace},
                        {"enter", Key::Enter},
                        {"escape", Key::Escape},
                        {"left", Key::Left},
                        {"right", Key::Right},
                        {"f11", Key::FullScreen},
                        {"tab", Key::Tab},
                        {"backtab", Key::BackTab},
                        {"up", Key::Up},
                        {"down", Key::Down},
                        {"space", Key::Space}};

}  // namespace

// The engine's ops, one row and one handler each.
const Driver::OpRow Driver::kOps[] = {
    {"advance", &Driver::opAdvance}, {"settle", &Driver::opSettle}, {"touch", &Driver::opTouch},
    {"tap", &Driver::opTap},         {"text", &Driver::opText},     {"key", &Driver::opKey},
    {"scene", &Driver::opScene},     {"tree", &Driver::opTree},     {"find", &Driver::opFind},
    {"state", &Driver::opState},     {"events", &Driver::opEvents}, {"screenshot", &Driver::opScreenshot},
    {"quit", &Driver::opQuit},
};

void Driver::addOp(const std::string& name, Op op) { appOps_[name] = std::move(op); }

json Driver::handle(const json& cmd) {
    const std::string op = cmd.value("op", "");
    for (const OpRow& row : kOps)
        if (op == row.name) return (this->*row.handler)(cmd);
    auto app = appOps_.find(op);
    if (app != appOps_.end()) return app->second(cmd);
    return fail("Unknown op \"" + op + "\".");
}

json Driver::opAdvance(const json& cmd) {
    if (!cmd.contains("ms") || !cmd["ms"].is_number()) return fail("advance needs ms, a number.");
    if (!inRange(cmd, "ms", 0, kMaxAdvanceMs)) return fail("advance needs ms from 0 to 86400000 (one day).");
    return advance(cmd["ms"].get<double>());
}

json Driver::opSettle(const json& cmd) {
    if (!inRange(cmd, "timeout_ms", 0, kMaxSettleMs)) return fail("settle needs timeout_ms from 0 to 600000.");
    size_t pending = engine_.http().waitArrived(int(number(cmd, "timeout_ms", 1000)));
    engine_.http().poll();
    engine_.safePoint();
    return {{"ok", true}, {"pending", pending}};
}

json Driver::opTouch(const json& cmd) {
    const std::string phase = cmd.value("phase", "");
    const PhaseRow* row = nullptr;
    for (const PhaseRow& r : kPhases)
        if (phase == r.name) row = &r;
    if (!row) return fail("phase must be " + choices(kPhases) + ".");
    if (!cmd.contains("x") || !cmd.contains("y")) return fail("touch needs x and y.");
    engine_.stage().touch(row->phase, float(number(cmd, "x", 0)), float(number(cmd, "y", 0)));
    return {{"ok", true}};
}

json Driver::opTap(const json& cmd) {
    json at;
    std::string error;
    if (!select(cmd, at, error)) return fail(error);
    float x = at["x"].get<float>(), y = at["y"].get<float>();
    engine_.stage().touch(TouchPhase::Began, x, y);
    engine_.stage().touch(TouchPhase::Ended, x, y);
    return {{"ok", true}, {"x", x}, {"y", y}};
}

json Driver::opText(const json& cmd) {
    if (!cmd.contains("text") || !cmd["text"].is_string()) return fail("text needs text, a string.");
    if (!engine_.typeText(cmd["text"].get<std::string>()))
        return fail("No text field is being edited or opens on typing.");
    return {{"ok", true}};
}

json Driver::opKey(const json& cmd) {
    const std::string key = cmd.value("key", "");
    const KeyRow* row = nullptr;
    for (const KeyRow& r : kKeys)
        if (key == r.name) row = &r;
    if (!row) return fail("key must be " + choices(kKeys) + ".");
    if (!inRange(cmd, "repeat", 0, kMaxRepeat)) return fail("key needs repeat from 0 to 10000.");
    const int repeat = int(number(cmd, "repeat", 1));
    bool taken = false;
    for (int i = 0; i < repeat && !engine_.quitRequested(); ++i) taken = engine_.pressKey(row->key) || taken;
    return {{"ok", true}, {"taken", taken}};
}

json Driver::opScene(const json&) { return {{"ok", true}, {"scene", engine_.director().currentName()}}; }

json Driver::opTree(const json&) { return {{"ok", true}, {"objects", tree()}}; }

json Driver::opFind(const json& cmd) {
    json at;
    std::string error;
    if (!select(cmd, at, error)) return fail(error);
    if (at.contains("kind")) return {{"ok", true}, {"object", at}};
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

json Driver::opState(const json&) {
    json answer = {{"ok", true}};
    if (json s = appState_ ? appState_() : json::object(); s.is_object())
        for (auto& [key, value] : s.items()) answer[key] = value;
    Scene* sc = engine_.director().current();
    answer["scene_state"] = sc ? sc->state() : json::object();
    answer["full_screen"] = renderer_.fullScreen();
    return answer;
}

json Driver::opEvents(const json&) {
    json e = engine_.log().drain();
    e["ok"] = true;
    return e;
}

json Driver::opScreenshot(const json& cmd) {
    const std::string path = cmd.value("path", "");
    if (path.empty()) return fail("screenshot needs path.");
    std::string why;
    if (!screenshot(path, why)) return fail("The screenshot could not be written to " + path + ": " + why + ".");
    return {{"ok", true}};
}

bool Driver::screenshot(const std::string& path, std::string& why) {
    // Drawn into a file of its own, then copied with every write checked: a full disk or a device
    // that takes nothing is an error, and no empty or cut file is left at the path.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path drawn = fs::temp_directory_path(ec) / ("quindle-shot-" + std::to_string(::getpid()) + ".png");
    if (ec || !renderer_.screenshot(engine_.stage().root(), engine_.area(), drawn.string())) {
        fs::remove(drawn, ec);
        why = "the frame could not be drawn to a file";
        return false;
    }
    std::ifstream in(drawn, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(drawn, ec);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        why = std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    written = std::fflush(out) == 0 && written;
    const int err = errno;
    written = std::fclose(out) == 0 && written;
    if (written && !png.empty()) return true;
    why = png.empty() ? "nothing was drawn" : std::strerror(err ? err : errno);
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
    return false;
}

json Driver::opQuit(const json&) {
    quit_ = true;
    return {{"ok", true}};
}

}  // namespace eng
