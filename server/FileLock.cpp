// flock(2) on the database file itself, not on a file beside it, so that
// every path to the file (a symbolic or hard link) meets the same lock. It
// never meets SQLite's own locks, which are fcntl(2) locks; the descriptor
// stays open until the database is closed, since closing any descriptor of
// a file drops the process's fcntl locks on it.
#include "server/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quindle::server {

FileLock::FileLock(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error("cannot open database " + path + ": " + std::strerror(errno));
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    close(fd_);
    fd_ = -1;
    if (e == EWOULDBLOCK)
      throw std::runtime_error("database " + path +
                               " is in use by another quindle-server; two servers on one database would drift apart");
    throw std::runtime_error("cannot lock database " + path + ": " + std::strerror(e));
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace quindle::server
