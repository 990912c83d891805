// An exclusive lock on a file, held for the life of the object: a second
// server on the same database would keep its own memory of the ranking and
// the two would drift apart. flock(2) locks are the kernel's, so the lock
// goes with the process however it ends.
#pragma once

#include <string>

namespace quindle::server {

class FileLock {
 public:
  // Opens (creating it when missing) and locks `path`; throws
  // std::runtime_error with a message for people when another process
  // holds it or the file cannot be opened.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace quindle::server
