#include "app/options.h"

#include <cstdlib>
#include <cstring>

namespace quindle {

const char* usage() {
    return "Usage: quindle [options]\n"
           "  --driver               run headless on a virtual clock, commands on standard input\n"
           "  --documents DIR        the documents folder (default: the per-user data folder)\n"
           "  --resources DIR        the resource folder (default: the built-in assets)\n"
           "  --platform NAME        android, ios or desktop (default desktop)\n"
           "  --model NAME           the device's model name\n"
           "  --screen WxH           the screen (window) size in device pixels (default 640x1024)\n"
           "  --locale ID            the locale, e.g. zh_TW (default: the system's)\n"
           "  --language CODE        the interface language, e.g. zh-Hant-HK (default: from the locale)\n"
           "  --simulator            behave as the development simulator\n"
           "  --server URL           the ranking server's base address, ending in /\n"
           "  --camera none|FILE     no camera; a camera whose every photo is the JPEG FILE; or a folder\n"
           "                         of frames or a video played as the live camera\n"
           "  --ads none|fake        no ad provider (default), or ads that always load\n"
           "  --seed N               seed the random generator with N\n"
           "  --fps N                frames per second (default 60)\n"
           "  --help, --version\n";
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value.";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--driver") o.driver = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--simulator")
            o.system.simulator = true;
        else if (a == "--documents") {
            if (!value(v)) return false;
            o.system.documentsDir = v;
        } else if (a == "--resources") {
            if (!value(v)) return false;
            o.system.resourceDir = v;
        } else if (a == "--platform") {
            if (!value(v)) return false;
            if (v != "android" && v != "ios" && v != "desktop") {
                error = "--platform must be android, ios or desktop.";
                return false;
            }
            o.system.platform = v;
        } else if (a == "--model") {
            if (!value(v)) return false;
            o.system.model = v;
        } else if (a == "--locale") {
            if (!value(v)) return false;
            o.system.locale = v;
        } else if (a == "--language") {
            if (!value(v)) return false;
            o.system.language = v;
        } else if (a == "--screen") {
            if (!value(v)) return false;
            int w = 0, h = 0;
            char x = 0;
            if (std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 ||
                w > 16384 || h > 16384) {
                error = "--screen takes WxH in pixels, e.g. 640x1024.";
                return false;
            }
            o.system.screenW = w;
            o.system.screenH = h;
        } else if (a == "--server") {
            if (!value(v)) return false;
            if (v.empty() || v.back() != '/') v += '/';
            o.server = v;
        } else if (a == "--camera") {
            if (!value(v)) return false;
            o.camera = v;
        } else if (a == "--ads") {
            if (!value(v)) return false;
            if (v != "none" && v != "fake") {
                error = "--ads must be none or fake.";
                return false;
            }
            o.fakeAds = v == "fake";
        } else if (a == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            unsigned long n = std::strtoul(v.c_str(), &end, 10);
            if (v.empty() || *end) {
                error = "--seed takes a whole number.";
                return false;
            }
            o.seed = uint32_t(n);
        } else if (a == "--fps") {
            if (!value(v)) return false;
            int n = std::atoi(v.c_str());
            if (n < 1 || n > 480) {
                error = "--fps takes a number from 1 to 480.";
                return false;
            }
            o.fps = n;
        } else {
            error = "Unknown option " + a + " (see --help).";
            return false;
        }
    }
    return true;
}

}  // namespace quindle
