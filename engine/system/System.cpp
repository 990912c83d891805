// What the app learns of the device on the desktop: the environment's locale, its folders, the
// machine's product name, each replaced by the driver's or the command line's choice.
#include "engine/system/System.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Ascii.h"
#include "engine/core/Console.h"
#include "engine/system/Folders.h"
#include "engine/system/sdl/SdlSystem.h"

namespace fs = std::filesystem;

namespace eng {

namespace {

// "zh_TW.UTF-8@euro" -> "zh_TW": the codeset and modifier say nothing about language or region.
std::string stripLocale(const std::string& id) {
    size_t end = id.find_first_of(".@");
    return end == std::string::npos ? id : id.substr(0, end);
}

bool isPosixDefault(const std::string& id) { return id == "C" || id == "POSIX"; }

std::string environmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return stripLocale(v);
    }
    return sdlPreferredLocale();
}

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string desktopModel() {
    // Firmware vendors leave placeholders here; those are no better than nothing.
    std::ifstream dmi("/sys/devices/virtual/dmi/id/product_name");
    std::string name;
    if (dmi && std::getline(dmi, name)) {
        name = trim(name);
        if (!name.empty() && name.find("O.E.M.") == std::string::npos && name != "System Product Name" &&
            name != "Default string")
            return name;
    }
    struct utsname u;
    if (uname(&u) == 0 && u.sysname[0]) return std::string(u.sysname) + " " + u.machine;
    return "Desktop";
}

std::string defaultModel(const std::string& platform) {
    if (platform == "ios") return "iPhone";
    if (platform == "android") return "Android";
    return desktopModel();
}

std::string ensureFolder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) consoleLine("System: can't create the folder " + dir + ": " + ec.message());
    return dir;
}

std::string defaultDocuments(const AppFolders& folders) {
    std::string base = userFolder(UserFolder::Data);
    if (base.empty()) {
        consoleLine("System: no per-user folder (neither $XDG_DATA_HOME nor $HOME); using ./" +
                    folders.homelessDocuments);
        return ensureFolder(folders.homelessDocuments);
    }
    std::string dir = base + "/" + folders.name;
    for (const std::string& former : folders.formerDocuments) {
        adoptFolder(base + "/" + former, dir);
        // Its emptied parents (Quindle/ of Quindle/Quindle) go too, up to the base: remove()
        // leaves a folder that still holds anything. On a file system that ignores case a parent
        // may be the documents folder itself.
        std::error_code ec;
        for (fs::path p = fs::path(base + "/" + former).parent_path(); p.string().size() > base.size();
             p = p.parent_path()) {
            if (fs::equivalent(p, dir, ec)) break;
            fs::remove(p, ec);
        }
    }
    return ensureFolder(dir);
}

std::string defaultResources(const AppFolders& folders) {
    std::vector<std::string> looked;
    std::string dir = findResourceFolder(programFolder(), folders.resourcesBesideProgram, folders.name,
                                         folders.resourceMarker, &looked);
    if (dir.empty()) {
        std::string list;
        for (const std::string& d : looked) list += (list.empty() ? "" : ", ") + d;
        consoleLine("System: no resource folder (none of " + list + " holds " + folders.resourceMarker +
                    "); name one with --resources DIR");
    }
    return dir;
}

std::string userPath(UserFolder kind, const AppFolders& folders) {
    std::string base = userFolder(kind);
    return base.empty() ? "" : base + "/" + folders.name;
}

}  // namespace

void splitLocale(const std::string& localeId, std::string& language, std::string& country) {
    language.clear();
    country.clear();
    std::string id = stripLocale(localeId);
    if (isPosixDefault(id)) {
        language = "en";
        return;
    }
    size_t start = 0;
    bool first = true;
    while (start <= id.size()) {
        size_t end = id.find_first_of("_-", start);
        if (end == std::string::npos) end = id.size();
        std::string part = id.substr(start, end - start);
        start = end + 1;
        if (first) {
            language = asciiLower(part);
            first = false;
            continue;
        }
        bool alpha = !part.empty(), digits = !part.empty();
        for (char c : part) {
            alpha = alpha && std::isalpha(static_cast<unsigned char>(c));
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        }
        // A four-letter part is a script ("Hant"); the region is two letters or three digits.
        if ((alpha && part.size() == 2) || (digits && part.size() == 3)) {
            for (char& c : part) c = char(std::toupper(static_cast<unsigned char>(c)));
            country = part;
            return;
        }
    }
}

SystemInfo querySystem(const SystemOverrides& o, const AppFolders& folders) {
    SystemInfo info;
    if (o.platform) {
        if (*o.platform == "android" || *o.platform == "ios" || *o.platform == "desktop") {
            info.platform = *o.platform;
        } else {
            consoleLine("System: unknown platform \"" + *o.platform + "\"; using desktop");
        }
    }
    info.model = o.model ? *o.model : defaultModel(info.platform);
    if (o.screenW && *o.screenW > 0) info.screenW = *o.screenW;
    if (o.screenH && *o.screenH > 0) info.screenH = *o.screenH;
    info.simulator = o.simulator;

    info.localeId = o.locale ? stripLocale(*o.locale) : environmentLocale();
    splitLocale(info.localeId, info.localeLanguage, info.localeCountry);
    if (o.language) {
        info.language = *o.language;
        info.languageChosen = true;
    } else if (info.localeId.empty() || isPosixDefault(info.localeId)) {
        info.language = "en";
    } else {
        info.language = info.localeId;
        for (char& c : info.language)
            if (c == '_') c = '-';
    }

    info.resourceDir = o.resourceDir ? *o.resourceDir : defaultResources(folders);
    info.documentsDir = o.documentsDir ? ensureFolder(*o.documentsDir) : defaultDocuments(folders);
    info.settingsDir = userPath(UserFolder::Config, folders);
    info.logDir = userPath(UserFolder::State, folders);
    return info;
}

}  // namespace eng
