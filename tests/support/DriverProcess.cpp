#include "tests/support/DriverProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#ifndef QUINDLE_BIN
#error "QUINDLE_BIN must name the quindle binary"
#endif

namespace qtest {

std::string makeTempDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    char* d = mkdtemp(buf.data());
    return d ? std::string(d) : std::string();
}

DriverProcess::DriverProcess(std::vector<std::string> args, std::string documents, std::string program)
    : documents_(std::move(documents)) {
    if (documents_.empty()) {
        documents_ = makeTempDir("quindle-docs");
        ownDocs_ = true;
    }
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    std::vector<std::string> argv{program.empty() ? std::string(QUINDLE_BIN) : program, "--driver", "--documents",
                                  documents_};
    bool hasSeed = false, hasServer = false;
    for (auto& a : args) {
        hasSeed |= a == "--seed";
        hasServer |= a == "--server";
    }
    if (!hasSeed) {
        argv.push_back("--seed");
        argv.push_back("7");
    }
    // Never the build's default address: a ranking server a developer runs there must not get
    // the tests' players. Nothing answers on the discard port.
    if (!hasServer) {
        argv.push_back("--server");
        argv.push_back("http://127.0.0.1:9/");
    }
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    signal(SIGPIPE, SIG_IGN);
}

DriverProcess::~DriverProcess() {
    if (pid_ > 0) quit();
    if (ownDocs_ && !documents_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(documents_, ec);
    }
}

nlohmann::json DriverProcess::cmd(const nlohmann::json& command) {
    std::string line = command.dump() + "\n";
    if (write(in_, line.data(), line.size()) != ssize_t(line.size())) return {{"ok", false}, {"error", "write failed"}};
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string answer = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            auto j = nlohmann::json::parse(answer, nullptr, false);
            if (j.is_discarded()) return {{"ok", false}, {"error", "not JSON: " + answer}};
            return j;
        }
        pollfd p{out_, POLLIN, 0};
        // A generous limit: sanitizer builds are slow, and a hung app must still fail the test.
        if (::poll(&p, 1, 60000) <= 0) return {{"ok", false}, {"error", "no answer within 60 s"}};
        char buf[65536];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return {{"ok", false}, {"error", "the app closed its output"}};
        buffer_.append(buf, size_t(n));
    }
}

nlohmann::json DriverProcess::ok(const nlohmann::json& command) {
    auto a = cmd(command);
    EXPECT_TRUE(a.value("ok", false)) << command.dump() << " -> " << a.dump();
    return a;
}

std::vector<nlohmann::json> DriverProcess::findAll(const nlohmann::json& pattern) {
    std::vector<nlohmann::json> out;
    for (auto& o : tree()) {
        bool match = true;
        for (auto& [k, v] : pattern.items())
            if (!o.contains(k) || o[k] != v) match = false;
        if (match) out.push_back(o);
    }
    return out;
}

int DriverProcess::quit() {
    if (pid_ <= 0) return -1;
    cmd({{"op", "quit"}});
    close(in_);
    close(out_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qtest
