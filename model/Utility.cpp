#include "model/Utility.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "model/DataNotices.h"
#include "model/Model.h"

namespace quindle {

namespace fs = std::filesystem;

namespace {

std::string& resourceDir() {
    static std::string d;
    return d;
}
std::string& documentsDir() {
    static std::string d;
    return d;
}

// A documents name is one plain file name: nothing that could climb out of the folder.
bool isFlatName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// Writes beside the target and renames over it, so the target is either the old file or the
// whole new one, never half of it.
bool writeReplacing(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "can't open " + tmp + " for writing";
            return false;
        }
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            error = "can't write " + tmp;
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "can't rename " + tmp + ": " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

void setFolders(const std::string& resources, const std::string& documents) {
    resourceDir() = resources;
    documentsDir() = documents;
}

std::string pathIn(Folder folder, const std::string& name) {
    std::string dir = folder == Folder::Resources ? resourceDir() : documentsDir();
    if (dir.empty() && appModel().engine) {
        const eng::SystemInfo& s = appModel().engine->system();
        dir = folder == Folder::Resources ? s.resourceDir : s.documentsDir;
    }
    if (dir.empty()) return name;
    return dir + "/" + name;
}

bool setup_FILE(const std::string& name) {
    if (!isFlatName(name)) {
        eng::consoleLine("setup_FILE: refused the file name \"" + name + "\"");
        return false;
    }
    const std::string target = pathIn(Folder::Documents, name);
    if (std::ifstream(target, std::ios::binary)) return true;
    auto seed = readWhole(pathIn(Folder::Resources, name));
    if (!seed) {
        eng::consoleLine("setup_FILE: the seed " + name + " is missing from the resources");
        return false;
    }
    // Through a temporary file, so an interrupted copy never leaves half a database behind.
    std::string error;
    if (!writeReplacing(target, *seed, error)) {
        eng::consoleLine("setup_FILE: " + error);
        return false;
    }
    return true;
}

std::optional<std::string> jsonFile(const std::string& name, Folder folder) {
    if (folder == Folder::Documents && !isFlatName(name)) return std::nullopt;
    return readWhole(pathIn(folder, name));
}

void save_level_data(const std::string& name, Folder folder) {
    if (folder == Folder::Documents && !isFlatName(name)) return;
    std::string error;
    std::string text = levelsJson(appModel().levels).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string path = pathIn(folder, name);
    const bool saved = writeReplacing(path, text, error);
    // The list in memory is then newer than the file: the menu keeps it rather than reading back
    // the older one, and the player hears why the result won't outlast the run.
    appModel().levelsUnsaved = !saved;
    if (saved) return;
    eng::consoleLine("save_level_data: " + error);
    progressNotKept(path);
}

bool check_file_exist(const std::string& name) {
    if (!isFlatName(name)) return false;
    std::ifstream in(pathIn(Folder::Documents, name), std::ios::binary);
    return bool(in) && fs::is_regular_file(pathIn(Folder::Documents, name));
}

void CleanGroup(eng::Group* group) {
    if (group) group->clear();
}

void fitWidth(eng::Text* text, float maxWidth) {
    if (text && maxWidth > 0 && text->width() > maxWidth) text->setScale(maxWidth / text->width());
}

bool hasShape(const nlohmann::json& v, Shape shape) {
    switch (shape) {
        case Shape::Object: return v.is_object();
        case Shape::RankingList:
            if (!v.is_array()) return false;
            for (const auto& row : v)
                if (!row.is_object()) return false;
            return true;
        case Shape::LevelList:
            // The challenge indexes levels from 1 and reads these members as numbers and flags.
            if (!v.is_array() || v.empty()) return false;
            for (const auto& rec : v) {
                if (!rec.is_object()) return false;
                for (const char* k : {"highscore", "star", "score_total"})
                    if (rec.contains(k) && !rec[k].is_number()) return false;
                if (rec.contains("complete") && !rec["complete"].is_boolean()) return false;
            }
            return true;
    }
    return false;
}

std::optional<std::string> keepAside(const std::string& name) {
    if (!isFlatName(name)) return std::nullopt;
    const std::string from = pathIn(Folder::Documents, name);
    std::string aside = name + ".corrupt";
    for (int n = 2; fs::exists(pathIn(Folder::Documents, aside)) && n < 1000; ++n)
        aside = name + ".corrupt." + std::to_string(n);
    std::error_code ec;
    fs::rename(from, pathIn(Folder::Documents, aside), ec);
    if (ec) {
        eng::consoleLine("can't keep " + name + " aside: " + ec.message());
        return std::nullopt;
    }
    return aside;
}

nlohmann::json loadDataFile(const std::string& name, Shape shape) {
    const nlohmann::json empty = shape == Shape::Object ? nlohmann::json::object() : nlohmann::json::array();
    const char* want = shape == Shape::Object      ? "a JSON object"
                       : shape == Shape::LevelList ? "a list of level records"
                                                   : "a list of ranking rows";
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!setup_FILE(name)) return empty;
        auto text = jsonFile(name, Folder::Documents);
        if (!text) {
            eng::consoleLine(name + " can't be read; using an empty one");
            return empty;
        }
        nlohmann::json v = nlohmann::json::parse(*text, nullptr, false);
        if (!v.is_discarded() && hasShape(v, shape)) return v;
        // A copy that is the seed itself has nothing of the user's to keep.
        if (attempt == 1 || jsonFile(name, Folder::Resources) == text) break;
        auto aside = keepAside(name);
        if (!aside) return empty;
        eng::consoleLine(name + " does not hold " + want + "; kept aside as " + *aside + " and replaced from its seed");
    }
    // The seed itself is unusable: keep its copy (nothing to lose) and run on with nothing.
    eng::consoleLine("the seed of " + name + " does not hold " + std::string(want) + "; using an empty one");
    return empty;
}

bool keepRankingList(const nlohmann::json& list, int64_t receivedMs) {
    const std::string path = pathIn(Folder::Documents, "ranking_data.json");
    std::string error;
    if (!writeReplacing(path, list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), error)) {
        eng::consoleLine("ranking list: not kept: " + error);
        return false;
    }
    // The file's own time says when the list came, so the file stays the plain list it always was.
    std::error_code ec;
    using namespace std::chrono;
    fs::last_write_time(path, file_clock::from_sys(sys_time<milliseconds>(milliseconds(receivedMs))), ec);
    if (ec) eng::consoleLine("ranking list: can't date " + path + ": " + ec.message());
    return true;
}

std::optional<int64_t> rankingListTime() {
    std::error_code ec;
    const auto t = fs::last_write_time(pathIn(Folder::Documents, "ranking_data.json"), ec);
    if (ec) return std::nullopt;
    using namespace std::chrono;
    return time_point_cast<milliseconds>(file_clock::to_sys(t)).time_since_epoch().count();
}

}  // namespace quindle
