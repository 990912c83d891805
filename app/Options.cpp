// The command line as a table: one row per option, its value's name, its line of --help and the
// small handler that checks and keeps the value. The usage text is made from the same rows.
#include "app/Options.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "model/Calendar.h"

namespace quindle {

namespace {

using Handler = bool (*)(Options& o, std::string& value, std::string& error);

struct OptionRow {
    const char* name;
    const char* alias;  // nullptr: none
    const char* value;  // nullptr: a flag, which takes no value
    const char* help;   // lines after the first start with '\n'
    Handler apply;
};

bool driver(Options& o, std::string&, std::string&) { return o.driver = true; }
bool help(Options& o, std::string&, std::string&) { return o.help = true; }
bool version(Options& o, std::string&, std::string&) { return o.version = true; }
bool simulator(Options& o, std::string&, std::string&) { return o.system.simulator = true; }

bool documents(Options& o, std::string& v, std::string&) {
    o.system.documentsDir = v;
    return true;
}

bool resources(Options& o, std::string& v, std::string&) {
    o.system.resourceDir = v;
    return true;
}

bool platform(Options& o, std::string& v, std::string& error) {
    if (v != "android" && v != "ios" && v != "desktop") {
        error = "--platform must be android, ios or desktop.";
        return false;
    }
    o.system.platform = v;
    return true;
}

bool model(Options& o, std::string& v, std::string&) {
    o.system.model = v;
    return true;
}

bool screen(Options& o, std::string& v, std::string& error) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 16384 ||
        h > 16384) {
        error = "--screen takes WxH in pixels, e.g. 640x1024.";
        return false;
    }
    o.system.screenW = w;
    o.system.screenH = h;
    return true;
}

bool locale(Options& o, std::string& v, std::string&) {
    o.system.locale = v;
    return true;
}

bool language(Options& o, std::string& v, std::string&) {
    o.system.language = v;
    return true;
}

bool server(Options& o, std::string& v, std::string&) {
    if (v.empty() || v.back() != '/') v += '/';
    o.server = v;
    return true;
}

bool camera(Options& o, std::string& v, std::string& error) {
    // Said at once: a mistyped path would otherwise only show as no camera on the profile.
    std::error_code ec;
    if (v != "none" && !std::filesystem::exists(v, ec)) {
        error = "--camera " + v + ": no such file or folder.";
        return false;
    }
    o.camera = v;
    return true;
}

bool ads(Options& o, std::string& v, std::string& error) {
    if (v != "none" && v != "fake") {
        error = "--ads must be none or fake.";
        return false;
    }
    o.fakeAds = v == "fake";
    return true;
}

bool seed(Options& o, std::string& v, std::string& error) {
    char* end = nullptr;
    unsigned long n = std::strtoul(v.c_str(), &end, 10);
    if (v.empty() || *end) {
        error = "--seed takes a whole number.";
        return false;
    }
    o.seed = uint32_t(n);
    return true;
}

bool fps(Options& o, std::string& v, std::string& error) {
    int n = std::atoi(v.c_str());
    if (n < 1 || n > 480) {
        error = "--fps takes a number from 1 to 480.";
        return false;
    }
    o.fps = n;
    return true;
}

bool date(Options& o, std::string& v, std::string& error) {
    const int64_t t = parseLocalTime(v);
    if (t < 0) {
        error = "--date takes YYYY-MM-DD or YYYY-MM-DDTHH:MM.";
        return false;
    }
    o.launchWallMs = t;
    return true;
}

const OptionRow kOptions[] = {
    {"--driver", nullptr, nullptr, "run headless on a virtual clock, commands on standard input", driver},
    {"--documents", nullptr, "DIR", "the documents folder (default: the per-user data folder)", documents},
    {"--resources", nullptr, "DIR", "the resource folder (default: ../share/quindle from the program)", resources},
    {"--platform", nullptr, "NAME", "android, ios or desktop (default desktop)", platform},
    {"--model", nullptr, "NAME", "the device's model name", model},
    {"--screen", nullptr, "WxH", "the screen (window) size in device pixels (default 640x1024)", screen},
    {"--locale", nullptr, "ID", "the locale, e.g. zh_TW (default: the system's)", locale},
    {"--language", nullptr, "CODE", "the interface language, e.g. zh-Hant-HK (default: from the locale)", language},
    {"--simulator", nullptr, nullptr, "behave as the development simulator", simulator},
    {"--server", nullptr, "URL", "the ranking server's base address, ending in /", server},
    {"--camera", nullptr, "none|FILE",
     "no camera; a camera whose every photo is the JPEG FILE; or a folder\nof frames or a video played as the live "
     "camera",
     camera},
    {"--ads", nullptr, "none|fake", "no ad provider (default), or ads that always load", ads},
    {"--seed", nullptr, "N", "seed the random generator with N", seed},
    {"--fps", nullptr, "N", "frames per second (default 60)", fps},
    {"--date", nullptr, "DAY", "the local date (YYYY-MM-DD) or time (YYYY-MM-DDTHH:MM) at launch", date},
    {"--help", "-h", nullptr, "this list", help},
    {"--version", nullptr, nullptr, "the app's name and version", version},
};

const OptionRow* findOption(const std::string& arg) {
    for (const OptionRow& row : kOptions)
        if (arg == row.name || (row.alias && arg == row.alias)) return &row;
    return nullptr;
}

std::string makeUsage() {
    constexpr size_t kHelpColumn = 25;
    std::string out = "Usage: quindle [options]\n";
    for (const OptionRow& row : kOptions) {
        std::string head = std::string("  ") + row.name;
        if (row.alias) head += std::string(", ") + row.alias;
        if (row.value) head += std::string(" ") + row.value;
        head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
        std::string text = row.help;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            text.insert(at + 1, kHelpColumn, ' ');
        out += head + text + "\n";
    }
    return out;
}

}  // namespace

const char* usage() {
    static const std::string text = makeUsage();
    return text.c_str();
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionRow* row = findOption(arg);
        if (!row) {
            error = "Unknown option " + arg + " (see --help).";
            return false;
        }
        std::string value;
        if (row->value) {
            if (i + 1 >= argc) {
                error = arg + " needs a value.";
                return false;
            }
            value = argv[++i];
        }
        if (!row->apply(o, value, error)) return false;
    }
    return true;
}

}  // namespace quindle
