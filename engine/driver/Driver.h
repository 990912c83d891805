// The driver: runs the app headless on the virtual clock and takes one JSON command a line on
// standard input, answering each with one JSON line. See the README for the protocol.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class Engine;
class Renderer;
class VirtualClock;

class Driver {
public:
    // `appState` gives the app's own members of the `state` answer, an object whose members are
    // copied into it as they are.
    Driver(Engine& engine, VirtualClock& clock, Renderer& renderer, int fps, std::function<nlohmann::json()> appState);
    // Reads commands until "quit" or the end of input. Returns the process exit code.
    int run(std::istream& in, std::ostream& out);
    nlohmann::json handle(const nlohmann::json& command);
    bool quitRequested() const { return quit_; }

    // An op of the app's own, for what lives outside the engine: the handler gets the whole
    // command and gives the whole answer ({"ok": true, ...} or {"ok": false, "error": ...}). The
    // engine's ops (advance ... quit) come first: a name of theirs can't be taken.
    using Op = std::function<nlohmann::json(const nlohmann::json& command)>;
    void addOp(const std::string& name, Op op);

    // Every visible object in draw order, as the `tree` command lists them.
    nlohmann::json tree() const;

private:
    struct OpRow {
        const char* name;
        nlohmann::json (Driver::*handler)(const nlohmann::json& command);
    };
    static const OpRow kOps[];
    nlohmann::json opAdvance(const nlohmann::json& cmd);
    nlohmann::json opSettle(const nlohmann::json& cmd);
    nlohmann::json opTouch(const nlohmann::json& cmd);
    nlohmann::json opTap(const nlohmann::json& cmd);
    nlohmann::json opText(const nlohmann::json& cmd);
    nlohmann::json opKey(const nlohmann::json& cmd);
    nlohmann::json opScene(const nlohmann::json& cmd);
    nlohmann::json opTree(const nlohmann::json& cmd);
    nlohmann::json opFind(const nlohmann::json& cmd);
    nlohmann::json opState(const nlohmann::json& cmd);
    nlohmann::json opEvents(const nlohmann::json& cmd);
    nlohmann::json opScreenshot(const nlohmann::json& cmd);
    nlohmann::json opQuit(const nlohmann::json& cmd);

    nlohmann::json advance(double ms);
    // Writes the current frame as a PNG to `path`; false with the reason when it could not.
    bool screenshot(const std::string& path, std::string& why);
    bool select(const nlohmann::json& cmd, nlohmann::json& found, std::string& error) const;

    Engine& engine_;
    VirtualClock& clock_;
    Renderer& renderer_;
    int fps_;
    uint64_t nextFrame_ = 1;
    std::function<nlohmann::json()> appState_;
    bool quit_ = false;
    std::map<std::string, Op> appOps_;
};

}  // namespace eng
