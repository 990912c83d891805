#include "engine/core/Console.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/EventLog.h"
#include "engine/core/Utf8.h"

namespace eng {

static EventLog* gLog = nullptr;

void setConsoleLog(EventLog* log) { gLog = log; }

// Lines often carry what came over the network (a rank, a list's error): its control bytes are
// written out, so they neither cut the line nor drive the terminal.
void consoleLine(const std::string& line) {
    const std::string shown = escapeControls(line);
    std::fprintf(stderr, "%s\n", shown.c_str());
    if (gLog) gLog->add("console", shown);
}

void debugLine(const std::string& line) {
    static const bool printed = [] {
        const char* v = std::getenv("QUINDLE_DEBUG");
        return v && *v && std::string(v) != "0";
    }();
    const std::string shown = escapeControls(line);
    if (printed) std::fprintf(stderr, "%s\n", shown.c_str());
    if (gLog) gLog->add("console", shown);
}

}  // namespace eng
