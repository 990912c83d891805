// The desktop's folders: XDG base directories, the program's own folder, and moving an older
// per-user folder into its new place without overwriting anything.
#include "engine/system/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Console.h"

namespace fs = std::filesystem;

namespace eng {

namespace {

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    // A service or a cron job may run without $HOME.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
    return "";
}

std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Renames, or copies and removes where the two are on different file systems. A failed copy
// leaves the source as it was and no half copy behind.
bool moveEntry(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) return false;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return false;
    }
    fs::remove_all(from, ec);
    return !ec;
}

}  // namespace

std::string userFolder(UserFolder kind) {
    struct Place {
        const char* variable;
        const char* underHome;
    };
    static const Place kPlaces[] = {
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_STATE_HOME", "/.local/state"},
    };
    const Place& p = kPlaces[int(kind)];
    // The base directory rules ignore a relative value.
    if (const char* v = std::getenv(p.variable); v && *v == '/') return withoutTrailingSlash(v);
    std::string home = homeFolder();
    return home.empty() ? "" : withoutTrailingSlash(home) + p.underHome;
}

std::vector<std::string> systemDataFolders() {
    std::vector<std::string> dirs;
    if (const char* v = std::getenv("XDG_DATA_DIRS"); v && *v) {
        std::string all = v;
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            std::string dir = all.substr(start, end - start);
            if (!dir.empty() && dir[0] == '/') dirs.push_back(withoutTrailingSlash(dir));
            start = end + 1;
        }
    }
    if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

std::string programFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) return "";
    return withoutTrailingSlash(exe.parent_path().string());
}

std::string findResourceFolder(const std::string& programDir, const std::string& besideProgram, const std::string& name,
                               const std::string& marker, std::vector<std::string>* looked) {
    std::vector<std::string> candidates;
    if (!programDir.empty() && !besideProgram.empty())
        candidates.push_back(withoutTrailingSlash((fs::path(programDir) / besideProgram).lexically_normal().string()));
    for (const std::string& dir : systemDataFolders()) candidates.push_back(dir + "/" + name);
    if (looked) *looked = candidates;
    for (const std::string& dir : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(dir) / marker, ec)) return dir;
    }
    return "";
}

void adoptFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return;
    // On a file system that ignores case the two names may be one folder, or `to` may hold `from`.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return;
    consoleLine("System: moving the files of " + from + " to " + to);
    if (!fs::exists(to, ec)) {
        fs::create_directories(fs::path(to).parent_path(), ec);
        if (moveEntry(from, to, ec)) return;
        fs::create_directories(to, ec);
        if (ec) {
            consoleLine("System: can't create the folder " + to + ": " + ec.message());
            return;
        }
    }
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(from, ec)) entries.push_back(e.path());
    for (const fs::path& entry : entries) {
        fs::path target = fs::path(to) / entry.filename();
        if (fs::exists(fs::symlink_status(target, ec))) {
            consoleLine("System: " + target.string() + " is there already; " + entry.string() + " stays where it is");
            continue;
        }
        if (!moveEntry(entry, target, ec))
            consoleLine("System: can't move " + entry.string() + " to " + target.string() + ": " + ec.message());
    }
    if (fs::is_empty(from, ec)) fs::remove(from, ec);
}

}  // namespace eng
