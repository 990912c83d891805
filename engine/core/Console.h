// Console lines for the developer: printed to stderr and, under the driver, recorded.
#pragma once
#include <string>

namespace eng {

class EventLog;

void consoleLine(const std::string& line);
// A running note (a count, an upload done): recorded as a console line like any other, printed
// only when QUINDLE_DEBUG is set, so a player's terminal shows what went wrong and nothing else.
void debugLine(const std::string& line);
// Where lines are recorded as well as printed (nullptr: print only). Set once by app start-up.
void setConsoleLog(EventLog* log);

}  // namespace eng
