#include "model/DataNotices.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/Console.h"
#include "model/DataTexts.h"
#include "model/Model.h"

namespace quindle {

namespace {

// Below this much free space a failed write is taken for a full disk: SQLite needs room for its
// journal beside the pages it changes.
constexpr unsigned long long kLowSpace = 256 * 1024;

std::optional<Unwritable> fromErrno(int e) {
    if (e == EROFS || e == EACCES || e == EPERM) return Unwritable::ReadOnly;
    if (e == ENOSPC || e == EDQUOT) return Unwritable::Full;
    return Unwritable::Other;
}

// A file written and removed in the folder: what the folder does with a real write.
std::optional<Unwritable> probe(const std::string& dir) {
    std::string name = dir + "/.quindle-probe-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) return fromErrno(errno);
    static const char kBlock[4096] = {};
    const bool wrote = write(fd, kBlock, sizeof kBlock) == ssize_t(sizeof kBlock);
    const int e = errno;
    close(fd);
    unlink(name.c_str());
    if (!wrote) return fromErrno(e == 0 ? ENOSPC : e);
    return std::nullopt;
}

const char* keyOf(Unwritable why) {
    switch (why) {
        case Unwritable::ReadOnly: return "not_kept_read_only";
        case Unwritable::Full: return "not_kept_full";
        case Unwritable::Other: break;
    }
    return "not_kept_unwritable";
}

const char* reasonOf(Unwritable why) {
    switch (why) {
        case Unwritable::ReadOnly: return "the documents folder or the file is read-only";
        case Unwritable::Full: return "the disk is full";
        case Unwritable::Other: break;
    }
    return "the documents folder can't be written";
}

void tellOnce(const std::string& file, Unwritable why) {
    Model& app = appModel();
    if (app.toldProgressNotKept) return;
    app.toldProgressNotKept = true;
    eng::consoleLine("progress can't be kept in " + file + ": " + reasonOf(why));
    tellPlayer(keyOf(why));
}

}  // namespace

std::optional<Unwritable> whyUnwritable(const std::string& file) {
    namespace fs = std::filesystem;
    const std::string dir = fs::path(file).parent_path().string();
    struct statvfs vfs {};
    if (statvfs(dir.empty() ? "." : dir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return Unwritable::ReadOnly;
    if (auto why = probe(dir.empty() ? "." : dir)) return why;
    std::error_code ec;
    if (fs::exists(file, ec) && access(file.c_str(), W_OK) != 0) return Unwritable::ReadOnly;
    if (statvfs(dir.empty() ? "." : dir.c_str(), &vfs) == 0 &&
        (unsigned long long)vfs.f_bavail * vfs.f_frsize < kLowSpace)
        return Unwritable::Full;
    return std::nullopt;
}

void progressNotKept(const std::string& file) { tellOnce(file, whyUnwritable(file).value_or(Unwritable::Other)); }

void checkProgressKept(const std::string& file) {
    if (appModel().toldProgressNotKept) return;
    if (auto why = whyUnwritable(file)) tellOnce(file, *why);
}

void tellPlayer(const std::string& key) { appModel().ShowAlert(dataText(key, appModel().lang)); }

}  // namespace quindle
