// The server's reader of its config file on any bytes, read from a file in memory as the server
// reads /etc/quindle/quindle-server.conf.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/Settings.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("quindle-server.conf", 0);
    require(fd >= 0);
    require(ftruncate(fd, 0) == 0);
    require(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string program = "quindle-server", option = "--config";
    char* argv[] = {program.data(), option.data(), path.data(), nullptr};
    const quindle::server::ParseOutcome out = quindle::server::parseCommandLine(3, argv);
    // Either settings to run on, or a refusal that says what is wrong.
    require(out.settings.has_value() != (out.exitCode != 0));
    if (!out.settings) require(!out.message.empty());
    return 0;
}
