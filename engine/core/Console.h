// Console lines for the developer: printed to stderr and, under the driver, recorded.
#pragma once
#include <string>

namespace eng {

class EventLog;

void consoleLine(const std::string& line);
// Where lines are recorded as well as printed (nullptr: print only). Set once by app start-up.
void setConsoleLog(EventLog* log);

}  // namespace eng
