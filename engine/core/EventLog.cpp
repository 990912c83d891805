#include "engine/core/EventLog.h"

namespace eng {

static const char* const kKinds[] = {"sounds", "channels", "console", "requests", "alerts", "ads"};

void EventLog::add(const std::string& kind, nlohmann::json entry) {
    if (!enabled_) return;
    pending_[kind].push_back(std::move(entry));
}

nlohmann::json EventLog::drain() {
    nlohmann::json out = nlohmann::json::object();
    for (const char* k : kKinds) out[k] = pending_.contains(k) ? pending_[k] : nlohmann::json::array();
    pending_ = nlohmann::json::object();
    return out;
}

}  // namespace eng
