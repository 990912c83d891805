// The driver: runs the app headless on the virtual clock and takes one JSON command a line on
// standard input, answering each with one JSON line. See the README for the protocol.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class Engine;
class Renderer;
class VirtualClock;

class Driver {
public:
    // `appState` gives the members "globals" and "myapp" of the `state` answer.
    Driver(Engine& engine, VirtualClock& clock, Renderer& renderer, int fps, std::function<nlohmann::json()> appState);
    // Reads commands until "quit" or the end of input. Returns the process exit code.
    int run(std::istream& in, std::ostream& out);
    nlohmann::json handle(const nlohmann::json& command);
    bool quitRequested() const { return quit_; }

    // Every visible object in draw order, as the `tree` command lists them.
    nlohmann::json tree() const;

private:
    nlohmann::json advance(double ms);
    bool select(const nlohmann::json& cmd, nlohmann::json& found, std::string& error) const;

    Engine& engine_;
    VirtualClock& clock_;
    Renderer& renderer_;
    int fps_;
    uint64_t nextFrame_ = 1;
    std::function<nlohmann::json()> appState_;
    bool quit_ = false;
};

}  // namespace eng
