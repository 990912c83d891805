// Runs tools/dev-services.sh.
#include "tests/server/DevServices.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace quindle::server::testing {
namespace {

const char* onlyFlag(DevServices::Which which) {
    switch (which) {
        case DevServices::Which::Postgres: return " --only postgres";
        case DevServices::Which::Redis: return " --only redis";
        case DevServices::Which::Both: break;
    }
    return "";
}

}  // namespace

std::string DevServices::script(const std::string& command, Which which, const std::string& extra) {
    std::string line = std::string(QUINDLE_DEV_SERVICES) + " " + command + onlyFlag(which) + extra + " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + line);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(line + " failed:\n" + out);
    return out;
}

DevServices::DevServices(Which which) {
    std::string out = script("start", which, " --watch " + std::to_string(getpid()));
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        auto take = [&](const char* key, std::string& into) {
            std::string k = std::string(key) + "=";
            if (l.rfind(k, 0) == 0) into = l.substr(k.size());
        };
        take("QUINDLE_DEV_DIR", dir_);
        take("QUINDLE_STORE", store_);
        take("QUINDLE_RANKS", ranks_);
    }
    if (dir_.empty()) throw std::runtime_error("dev-services.sh said nothing of its folder:\n" + out);
}

DevServices::~DevServices() {
    try {
        script("down", Which::Both, " --dir " + dir_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void DevServices::stop(Which which) { script("stop", which, " --dir " + dir_); }
void DevServices::kill(Which which) { script("kill", which, " --dir " + dir_); }
void DevServices::start(Which which) { script("start", which, " --dir " + dir_); }

}  // namespace quindle::server::testing
