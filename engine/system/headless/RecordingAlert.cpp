// The platform alert under the driver and the tests: recorded, answered by nobody.
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"
#include "engine/system/NativeAlert.h"

namespace eng {

namespace {

nlohmann::json logTime(double ms) {
    if (std::floor(ms) == ms && std::fabs(ms) < 9e15) return static_cast<int64_t>(ms);
    return ms;
}

class RecordingAlert final : public NativeAlert {
public:
    RecordingAlert(const Clock& clock, EventLog& log) : clock_(clock), log_(log) {}

    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) override {
        log_.add("alerts", {{"kind", "native"},
                            {"title", title},
                            {"message", message},
                            {"buttons", buttons},
                            {"t", logTime(clock_.nowMs())}});
    }

private:
    const Clock& clock_;
    EventLog& log_;
};

}  // namespace

std::unique_ptr<NativeAlert> makeRecordingAlert(const Clock& clock, EventLog& log) {
    return std::make_unique<RecordingAlert>(clock, log);
}

}  // namespace eng
