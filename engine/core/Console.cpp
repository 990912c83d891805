#include "core/Console.h"

#include <cstdio>

#include "core/EventLog.h"

namespace eng {

static EventLog* gLog = nullptr;

void setConsoleLog(EventLog* log) { gLog = log; }

void consoleLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (gLog) gLog->add("console", line);
}

}  // namespace eng
