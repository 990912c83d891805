// What the headless backends were asked to do, in order, for the driver's `events`.
// Main thread only. Each backend appends its own kind; the driver drains all of it.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class EventLog {
public:
    // Kinds: "sounds", "channels", "console", "requests", "alerts", "ads".
    void add(const std::string& kind, nlohmann::json entry);
    // Everything since the previous drain, as one object of arrays (every kind present).
    nlohmann::json drain();
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

private:
    nlohmann::json pending_ = nlohmann::json::object();
    bool enabled_ = true;
};

}  // namespace eng
