#include "core/Console.h"

#include <cstdio>

#include "core/EventLog.h"
#include "core/Utf8.h"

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

}  // namespace eng
