// What the app may know of the device it runs on, and its two folders.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct SystemInfo {
    std::string platform = "desktop";   // "android", "ios" or "desktop"
    std::string model;                  // the device's model name
    int screenW = 640, screenH = 1024;  // device pixels
    bool simulator = false;
    std::string language;         // the interface language, e.g. "zh-Hant-HK"
    bool languageChosen = false;  // the language was named (--language), not taken from the locale
    std::string localeId;         // e.g. "zh_TW"
    std::string localeLanguage;   // e.g. "zh"
    std::string localeCountry;    // e.g. "TW"
    std::string resourceDir;      // read only; empty when none was given and none was found
    std::string documentsDir;     // read and write, created when missing
    std::string settingsDir;      // the app's own settings; not created until something is saved
    std::string logDir;           // the app's own logs; not created until something is written
};

// How the app's folders are named on a desktop, where no override names them: resources beside
// the program, then in NAME of each system data folder; documents in $XDG_DATA_HOME/NAME,
// settings in $XDG_CONFIG_HOME/NAME, logs in $XDG_STATE_HOME/NAME.
struct AppFolders {
    std::string name;
    std::string resourcesBesideProgram;  // relative to the program's folder, e.g. ../share/NAME
    std::string resourceMarker;          // a file every resource folder holds
    // Per-user folders of older versions, relative to $XDG_DATA_HOME; their files move into the
    // documents folder the first time it is asked for.
    std::vector<std::string> formerDocuments;
    // The documents folder, relative to the working folder, for a user with no home.
    std::string homelessDocuments = "Documents";
};

// Each member set here replaces what the system reports.
struct SystemOverrides {
    std::optional<std::string> platform, model, locale, language, resourceDir, documentsDir;
    std::optional<int> screenW, screenH;
    bool simulator = false;
};

// Reads the environment (LANG/LC_ALL, SDL's preferred locales, the XDG folders) and applies the
// overrides. A resource folder that can't be found leaves `resourceDir` empty, with a console
// line naming where it was looked for.
SystemInfo querySystem(const SystemOverrides& overrides, const AppFolders& folders);

// "zh_TW.UTF-8" -> language "zh", country "TW"; "fr" -> "fr", "".
void splitLocale(const std::string& localeId, std::string& language, std::string& country);

}  // namespace eng
