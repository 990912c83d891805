// Time to the first frame in a window and the memory in use then, for two builds of the app run
// in turn (A B A B ...), so both meet the same load on a shared machine. Needs a display (run.sh
// starts a virtual one). Sound goes to SDL's dummy device, which opens like a real one, so the
// sounds are loaded as on a desktop with a sound card.
// Usage: bench_startup BEFORE_QUINDLE AFTER_QUINDLE [ROUNDS [SHOT_DIR]]
// With SHOT_DIR, the warm-up launches (not timed) save their first frames there as before.png and
// after.png.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Sample {
    double ms = -1;
    long peakKib = -1, rssKib = -1;
};

double nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

Sample launch(const std::string& app, const fs::path& work, const std::string& shot = "") {
    const fs::path docs = work / "documents", out = work / "probe.txt";
    fs::remove_all(docs);
    fs::create_directories(docs);
    fs::remove(out);
    char t0[64];
    std::snprintf(t0, sizeof t0, "%.0f", nowNs());
    pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_PRELOAD", QUINDLE_PROBE, 1);
        setenv("QUINDLE_PROBE_T0_NS", t0, 1);
        setenv("QUINDLE_PROBE_OUT", out.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (shot.empty()) unsetenv("QUINDLE_PROBE_SHOT");
        else
            setenv("QUINDLE_PROBE_SHOT", shot.c_str(), 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(app.c_str(), app.c_str(), "--documents", docs.c_str(), "--resources", QUINDLE_ASSETS, "--server",
              "http://127.0.0.1:9/", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Sample s;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(f, "%lf %ld %ld", &s.ms, &s.peakKib, &s.rssKib) != 3) s.ms = -1;
        std::fclose(f);
    }
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup BEFORE_QUINDLE AFTER_QUINDLE [ROUNDS [SHOT_DIR]]\n");
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup: no DISPLAY (bench/startup/run.sh starts a virtual one)\n");
        return 2;
    }
    const std::string apps[2] = {argv[1], argv[2]};
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    const fs::path work = fs::temp_directory_path() / ("quindle-startup-" + std::to_string(getpid()));
    std::vector<double> ms[2], peak[2], rss[2];
    const std::string shots = argc > 4 ? argv[4] : "";
    if (!shots.empty()) fs::create_directories(shots);
    // Both from a warm file cache.
    launch(apps[0], work, shots.empty() ? "" : shots + "/before.png");
    launch(apps[1], work, shots.empty() ? "" : shots + "/after.png");
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            Sample s = launch(apps[k], work);
            if (s.ms < 0) {
                std::fprintf(stderr, "bench_startup: %s showed no frame\n", apps[k].c_str());
                return 1;
            }
            ms[k].push_back(s.ms);
            peak[k].push_back(double(s.peakKib) / 1024);
            rss[k].push_back(double(s.rssKib) / 1024);
        }
    fs::remove_all(work);
    const char* names[2] = {"before", "after"};
    std::printf("first window frame, median of %d interleaved launches\n", rounds);
    for (int k = 0; k < 2; ++k)
        std::printf("%-6s %8.1f ms  peak %6.1f MiB  resident %6.1f MiB  (%s)\n", names[k], median(ms[k]),
                    median(peak[k]), median(rss[k]), apps[k].c_str());
    std::printf("after/before: time %.2f, peak memory %.2f\n", median(ms[1]) / median(ms[0]),
                median(peak[1]) / median(peak[0]));
    return 0;
}
