// What the app may know of the device it runs on, and its two folders.
#pragma once
#include <optional>
#include <string>

namespace eng {

struct SystemInfo {
    std::string platform = "desktop";   // "android", "ios" or "desktop"
    std::string model;                  // the device's model name
    int screenW = 640, screenH = 1024;  // device pixels
    bool simulator = false;
    std::string language;        // the interface language, e.g. "zh-Hant-HK"
    std::string localeId;        // e.g. "zh_TW"
    std::string localeLanguage;  // e.g. "zh"
    std::string localeCountry;   // e.g. "TW"
    std::string resourceDir;     // read only
    std::string documentsDir;    // read and write, created when missing
};

// Each member set here replaces what the system reports.
struct SystemOverrides {
    std::optional<std::string> platform, model, locale, language, resourceDir, documentsDir;
    std::optional<int> screenW, screenH;
    bool simulator = false;
};

// Reads the environment (LANG/LC_ALL, SDL's preferred locales, SDL's per-user folder) and applies
// the overrides. `defaultResourceDir` is the built-in assets folder.
SystemInfo querySystem(const SystemOverrides& overrides, const std::string& defaultResourceDir);

// "zh_TW.UTF-8" -> language "zh", country "TW"; "fr" -> "fr", "".
void splitLocale(const std::string& localeId, std::string& language, std::string& country);

}  // namespace eng
