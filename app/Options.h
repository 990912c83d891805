// The command line: every option of the windowed app and of the driver.
#pragma once
#include <optional>
#include <string>

#include "engine/system/System.h"

namespace quindle {

struct Options {
    bool driver = false, help = false, version = false;
    eng::SystemOverrides system;
    std::string server;  // empty: the build setting
    std::string camera;  // "none", a JPEG file, or empty: the platform's camera
    bool fakeAds = false;
    std::optional<uint32_t> seed;
    std::optional<int64_t> launchWallMs;  // --date: the wall time at launch, ms since 1970
    int fps = 60;
};

// Returns false with a sentence in `error` for an unknown option or a bad value.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
const char* usage();

}  // namespace quindle
