// The platform's own alert dialog.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Clock;
class EventLog;

class NativeAlert {
public:
    virtual ~NativeAlert() = default;
    virtual void show(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons) = 0;
};

std::unique_ptr<NativeAlert> makeSdlAlert();
// Records {"kind":"native",...} in `log` ("alerts") and returns at once.
std::unique_ptr<NativeAlert> makeRecordingAlert(const Clock& clock, EventLog& log);

}  // namespace eng
