#include "engine/camera/PhotoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace eng::camera {

bool replaceFile(const std::string& path, const uint8_t* bytes, size_t size, std::string& error) {
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "can't write beside " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else
            done += size_t(n);
    }
    if (!ok) error = "can't write " + path + ": " + std::strerror(errno);
    // mkstemp makes the file private to its owner; a photo is as readable as any other file.
    if (ok) ::fchmod(fd, 0644);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "can't write " + path + ": " + std::strerror(errno);
    }
    if (ok && std::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        error = "can't replace " + path + ": " + std::strerror(errno);
    }
    if (!ok) ::unlink(name.data());
    return ok;
}

bool looksLikeJpeg(const uint8_t* bytes, size_t size) {
    return size >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace eng::camera
